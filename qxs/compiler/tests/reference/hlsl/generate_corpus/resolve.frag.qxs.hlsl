// refused
13: no HLSL form for texture on sampler2DArray<half> at (13:16)

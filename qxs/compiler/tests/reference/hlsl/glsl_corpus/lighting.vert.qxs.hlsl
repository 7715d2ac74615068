// refused
25: no HLSL form for texelFetchOffset on sampler2D<float> at (25:16)
28: no HLSL form for textureGatherOffset on sampler2D<float> at (28:18)

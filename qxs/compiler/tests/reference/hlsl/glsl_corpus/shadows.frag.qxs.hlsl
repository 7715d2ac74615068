// refused
18: no HLSL form for texture on sampler2DArrayShadow<float> at (18:15)
31: constructor parameters precision mismatch for: float3( <half>, <half>, <half> ) at (31:17)
31: type precision mismatch for operation (result precision undefined): "*" <float_noprec3>, <float> at (31:45)
31: type precision mismatch for operation (result precision undefined): "*" <float_noprec3>, <float> at (31:58)
31: type precision mismatch for operation (result precision undefined): "*" <float_noprec3>, <float> at (31:75)
31: Init expression precision mismatch: "float_noprec3" expected: "float3" at 31:2

// refused
51: constructor parameters precision mismatch for: float3( <half>, <half>, <half> ) at (51:35)
51: type precision mismatch for operation (result precision undefined): "+" <float_noprec3>, <float3> at (51:78)
51: type precision mismatch for operation (result precision undefined): "*" <float3>, <float_noprec3> at (51:32)
51: type precision mismatch for operation (result precision undefined): "*" <float_noprec3>, <float> at (51:118)
51: type precision mismatch for operation (result precision undefined): " += " <float3>, <float_noprec3> at (51:120)
0: input attribute mapping not set!

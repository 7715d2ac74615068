float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

StructuredBuffer<float4> weights : register(t0);

RWStructuredBuffer<float4> history : register(u0);

Texture2D<float4> source_image : register(t1);
RWTexture2D<float4> target : register(u1);
RWTexture2D<unorm float4> mask : register(u2);
groupshared float4 row[64];
float4 weighted(uint i,
uint gl_LocalInvocationIndex)
{
   return row[i]*weights[gl_LocalInvocationIndex].x;
}

[numthreads(64, 1, 1)]
void compute_main(
   uint3 gl_WorkGroupID : SV_GroupID,
   uint3 gl_LocalInvocationID : SV_GroupThreadID,
   uint3 gl_GlobalInvocationID : SV_DispatchThreadID,
   uint  gl_LocalInvocationIndex : SV_GroupIndex
)
{
   row[gl_LocalInvocationIndex] = history[gl_GlobalInvocationID.x];
   DeviceMemoryBarrierWithGroupSync();
   float4 sum = weighted(gl_LocalInvocationIndex, gl_LocalInvocationIndex);
   history[gl_GlobalInvocationID.x] = sum;
   target[((int2)(gl_GlobalInvocationID.xy))] = sum;
   mask[((int2)(gl_WorkGroupID.xy))] = sum;
}


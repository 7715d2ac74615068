float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

RWStructuredBuffer<float4> particles : register(u0);

StructuredBuffer<float4> velocities : register(t0);

StructuredBuffer<float4> settings : register(t1);

RWTexture2D<unorm float4> density : register(u1);
groupshared float4 tile[64];
[numthreads(8, 8, 1)]
void compute_main(
   uint3 gl_WorkGroupID : SV_GroupID,
   uint3 gl_LocalInvocationID : SV_GroupThreadID,
   uint3 gl_GlobalInvocationID : SV_DispatchThreadID,
   uint  gl_LocalInvocationIndex : SV_GroupIndex
)
{
   uint index = gl_GlobalInvocationID.x+gl_GlobalInvocationID.y*64u;
   tile[gl_LocalInvocationIndex] = velocities[index];
   GroupMemoryBarrierWithGroupSync();
   float4 p = particles[index]+tile[gl_LocalInvocationIndex]*settings[0].x;
   particles[index] = p;
   AllMemoryBarrierWithGroupSync();
   min16float h = ((min16float)(gl_WorkGroupID.x));
   density[((int2)(gl_GlobalInvocationID.xy))] = float4(p.xyz,((float)(h)));
}


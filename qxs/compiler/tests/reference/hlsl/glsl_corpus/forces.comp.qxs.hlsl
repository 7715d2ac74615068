float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

RWStructuredBuffer<float4> bodies : register(u0);

StructuredBuffer<float4> masses : register(t0);

StructuredBuffer<float4> fields : register(t1);

RWTexture2D<unorm float4> pressure : register(u1);
Texture2D<float4> history : register(t2);
groupshared float4 tile[64];
struct Force
{
   float4 direction;
   float strength;
};

Force gather_force(uint index)
{
   Force f;
   f.direction = float4(0.0,0.0,0.0,0.0);
   f.strength = 0.0;
   for (int i = 0; i < 4; i++ )
   {
      if (fields[i].w < 0.0)
         break;
      
      f.direction += fields[i];
      f.strength += fields[i].w*((float)(index));
   }
   
   return f;
}

[numthreads(8, 8, 1)]
void compute_main(
   uint3 gl_WorkGroupID : SV_GroupID,
   uint3 gl_LocalInvocationID : SV_GroupThreadID,
   uint3 gl_GlobalInvocationID : SV_DispatchThreadID,
   uint  gl_LocalInvocationIndex : SV_GroupIndex
)
{
   uint index = gl_GlobalInvocationID.x+gl_GlobalInvocationID.y*64u;
   tile[gl_LocalInvocationIndex] = masses[index];
   GroupMemoryBarrierWithGroupSync();
   Force f = gather_force(index);
   float4 p = bodies[index]+tile[gl_LocalInvocationIndex]*fields[0].x+f.direction*f.strength;
   bodies[index] = p;
   DeviceMemoryBarrierWithGroupSync();
   AllMemoryBarrierWithGroupSync();
   min16float h = ((min16float)(gl_WorkGroupID.x));
   pressure[((int2)(gl_GlobalInvocationID.xy))] = float4(p.xyz,((float)(h)));
}


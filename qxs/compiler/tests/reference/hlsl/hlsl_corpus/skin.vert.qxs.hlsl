float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

cbuffer cb0 : register(b0)
{
   float4x4 world;
   float4x4 view_projection;
};

cbuffer cb2 : register(b2)
{
   float4 bones[8];
};

struct qxs_d3d_input_layout_type__
{
   float3 normal : normal;
   float4 position : position;
   float2 uv : uv;
};

struct qxs_d3d_output_layout_type__
{
   float3 v_normal : v_normal;
   float2 v_uv : v_uv;
   float4 gl_Position : SV_POSITION;
};

Texture2D displacement : register(t0);
SamplerState displacement__qxs_sampler__ : register(s0);

float3 offset(float2 coords,
int gl_VertexID)
{
   return displacement.SampleLevel(displacement__qxs_sampler__, coords, 0.0).xyz*bones[gl_VertexID].w;
}

void place(float4 p,
inout qxs_d3d_input_layout_type__ _qxs_d3d_input_, inout qxs_d3d_output_layout_type__ _qxs_d3d_output_)
{
   _qxs_d3d_output_.gl_Position = mul(view_projection,p);
   _qxs_d3d_output_.v_normal = (mul(world,float4(_qxs_d3d_input_.normal,0.0))).xyz;
}

qxs_d3d_output_layout_type__ vertex_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   uint gl_VertexID : SV_VertexID
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float4 moved = mul(world,float4(_qxs_d3d_input_.position.xyz+offset(_qxs_d3d_input_.uv, gl_VertexID),1.0));
   place(moved, _qxs_d3d_input_, _qxs_d3d_output_);
   _qxs_d3d_output_.v_uv = _qxs_d3d_input_.uv.xy;
   return _qxs_d3d_output_;
}


float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

cbuffer cb1 : register(b1)
{
   float4x4 view_rotation;
};

struct qxs_d3d_input_layout_type__
{
   float4 position : position;
   float2 uv : uv;
};

struct qxs_d3d_output_layout_type__
{
   float3 v_dir : v_dir;
   float2 v_uv : v_uv;
   float4 gl_Position : SV_POSITION;
};

qxs_d3d_output_layout_type__ vertex_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   uint gl_VertexID : SV_VertexID
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   _qxs_d3d_output_.gl_Position = _qxs_d3d_input_.position;
   _qxs_d3d_output_.v_uv = _qxs_d3d_input_.uv;
   _qxs_d3d_output_.v_dir = (mul(view_rotation,float4(_qxs_d3d_input_.position.xyz,0.0))).xyz;
   return _qxs_d3d_output_;
}


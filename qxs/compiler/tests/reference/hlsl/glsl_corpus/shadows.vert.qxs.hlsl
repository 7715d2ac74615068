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
   float4x4 world_view_projection;
   float4 eye;
};

struct qxs_d3d_input_layout_type__
{
   float3 position : position;
};

struct qxs_d3d_output_layout_type__
{
   float3 v_view : v_view;
   float3 v_world : v_world;
   float4 gl_Position : SV_POSITION;
};

qxs_d3d_output_layout_type__ vertex_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   uint gl_VertexID : SV_VertexID
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   _qxs_d3d_output_.v_world = _qxs_d3d_input_.position;
   _qxs_d3d_output_.v_view = eye.xyz-_qxs_d3d_input_.position;
   _qxs_d3d_output_.gl_Position = mul(world_view_projection,float4(_qxs_d3d_input_.position,1.0));
   return _qxs_d3d_output_;
}


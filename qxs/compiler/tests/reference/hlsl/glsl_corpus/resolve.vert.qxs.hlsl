float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

struct qxs_d3d_output_layout_type__
{
   float2 v_uv : v_uv;
   float4 gl_Position : SV_POSITION;
};

qxs_d3d_output_layout_type__ vertex_main(
   uint gl_VertexID : SV_VertexID
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float2 corner = float2(((float)(gl_VertexID/2)),((float)(gl_VertexID-2*(gl_VertexID/2))));
   _qxs_d3d_output_.v_uv = corner*2.0;
   _qxs_d3d_output_.gl_Position = float4(corner*4.0-float2(1.0,1.0),0.0,1.0);
   return _qxs_d3d_output_;
}


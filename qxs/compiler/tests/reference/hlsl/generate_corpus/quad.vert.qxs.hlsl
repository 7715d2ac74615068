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
   float4x4 mvp;
};

cbuffer cb1 : register(b1)
{
   float4 tints[2];
};

struct qxs_d3d_input_layout_type__
{
   float3 position : position;
   float2 uv : uv;
};

struct qxs_d3d_output_layout_type__
{
   float3 v_tint : v_tint;
   float2 v_uv : v_uv;
   float4 gl_Position : SV_POSITION;
};

float3 pick(int index, bool flip)
{
   bool2 mask = bool2(flip, !flip);
   float weights[] = {0.25, 0.75};
   float w = weights[index];
   if (flip && w > 0.5)
      return tints[0].xyz;
   else
      return tints[1].xyz*w;
   
}

qxs_d3d_output_layout_type__ vertex_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   uint gl_VertexID : SV_VertexID
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   int corner = gl_VertexID;
   float3 tint = float3(0.0,0.0,0.0);
   for (int i = 0; i < 2; i++ )
   {
      if (i == corner)
         break;
      
      tint += pick(i,corner > 1);
   }
   
   _qxs_d3d_output_.v_uv = _qxs_d3d_input_.uv;
   _qxs_d3d_output_.v_tint = tint;
   _qxs_d3d_output_.gl_Position = mul(mvp,float4(_qxs_d3d_input_.position,1.0));
   return _qxs_d3d_output_;
}


float __qxs_sample_2d_depth__(Texture2D t, SamplerComparisonState s, float3 tc)
{
   return t.SampleCmp(s, tc.xy, tc.z); 
}

float __qxs_sample_cube_depth__(TextureCube t, SamplerComparisonState s, float4 tc)
{
   return t.SampleCmp(s, tc.xyz, tc.w); 
}

struct qxs_d3d_input_layout_type__
{
   float2 in_position : in_position;
   float2 in_texcoord0_ : in_texcoord0_;
};

struct qxs_d3d_output_layout_type__
{
   float2 v_uv : v_uv;
   float4 gl_Position : SV_POSITION;
};

static const float kPi = 3.14159265;
float3 EncodeNormal(float3 n)
{
   return n*0.5+0.5;
}

float3 DecodeNormal(float3 texel)
{
   return normalize(texel*2.0-1.0);
}

float LinearDepth(float depth, float4 parameters)
{
   return parameters.y/(depth-parameters.x);
}

float NdcDepth(float depth)
{
   return depth;
}

float3 WorldPosition(float2 ndc, float depth, float4x4 inverse_view_projection)
{
   float4 p = mul(inverse_view_projection,float4(ndc,NdcDepth(depth),1.0));
   return p.xyz/p.w;
}

float Saturate(float x)
{
   return clamp(x,0.0,1.0);
}



float3 DirectBrdf(float3 albedo, float3 f0, float roughness, float3 n, float3 v, float3 l)
{
   float n_dot_l = Saturate(dot(n,l));
   float3 h = normalize(v+l);
   float n_dot_v = max(dot(n,v),0.001);
   float n_dot_h = Saturate(dot(n,h));
   float v_dot_h = Saturate(dot(v,h));
   float a = max(roughness*roughness,0.002);
   float a2 = a*a;
   float d = n_dot_h*n_dot_h*(a2-1.0)+1.0;
   float distribution = a2/(kPi*d*d);
   float k = a*0.5;
   float visibility = 0.25/((n_dot_l*(1.0-k)+k)*(n_dot_v*(1.0-k)+k));
   float3 fresnel = f0+(float3(1.0,1.0,1.0)-f0)*pow(1.0-v_dot_h,5.0);
   float3 diffuse = albedo*(float3(1.0,1.0,1.0)-f0)/kPi;
   return (diffuse+fresnel*(distribution*visibility))*n_dot_l;
}


float2 ScreenUv(float2 ndc)
{
   
   
   
   return ndc*0.5+0.5;
}




float3 DecodeSky(float4 texel)
{
   
   
   
   
   
   return texel.xyz;
}

qxs_d3d_output_layout_type__ vertex_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   uint gl_VertexID : SV_VertexID
)




































{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   _qxs_d3d_output_.v_uv = _qxs_d3d_input_.in_texcoord0_;
   _qxs_d3d_output_.gl_Position = float4(_qxs_d3d_input_.in_position,0.0,1.0);
   return _qxs_d3d_output_;
}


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
   float2 tap_offsets;
   float lod_level;
};

struct qxs_d3d_input_layout_type__
{
   float2 v_uv : v_uv;
};

struct qxs_d3d_output_layout_type__
{
   float4 out_depth : SV_TARGET0;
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








































Texture2D input_texture_lod : register(t0);
SamplerState input_texture_lod__qxs_sampler__ : register(s0);





float Tap(float2 uv)
{
   float value = input_texture_lod.SampleLevel(input_texture_lod__qxs_sampler__, uv, lod_level).x;
   
   
   
   return value;
}

qxs_d3d_output_layout_type__ fragment_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   float4 gl_FragCoord : SV_POSITION,
   bool gl_FrontFacing : SV_IsFrontFace
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float2 half_tap = tap_offsets*0.5;
   float a = Tap(_qxs_d3d_input_.v_uv+float2( -half_tap.x, -half_tap.y));
   float b = Tap(_qxs_d3d_input_.v_uv+float2(half_tap.x, -half_tap.y));
   float c = Tap(_qxs_d3d_input_.v_uv+float2( -half_tap.x,half_tap.y));
   float d = Tap(_qxs_d3d_input_.v_uv+float2(half_tap.x,half_tap.y));
   float nearest = min(min(a,b),min(c,d));
   _qxs_d3d_output_.out_depth = float4(nearest,nearest,nearest,nearest);
   return _qxs_d3d_output_;
}


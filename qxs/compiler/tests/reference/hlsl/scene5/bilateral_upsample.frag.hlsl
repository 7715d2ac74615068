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
   float4 inv_resolution;
};

struct qxs_d3d_input_layout_type__
{
   float2 v_uv : v_uv;
};

struct qxs_d3d_output_layout_type__
{
   float4 out_color : SV_TARGET0;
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








































Texture2D color_texture : register(t0);
SamplerState color_texture__qxs_sampler__ : register(s0);

Texture2D input_texture : register(t1);
SamplerState input_texture__qxs_sampler__ : register(s1);

qxs_d3d_output_layout_type__ fragment_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   float4 gl_FragCoord : SV_POSITION,
   bool gl_FrontFacing : SV_IsFrontFace
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float2 texel = _qxs_d3d_input_.v_uv*inv_resolution.xy-0.5;
   float2 base = floor(texel);
   float2 f = texel-base;
   int2 i = ((int2)(base));
   int2 limit = ((int2)(inv_resolution.xy))-int2(1,1);
   int x0 = clamp(i.x,0,limit.x);
   int y0 = clamp(i.y,0,limit.y);
   int x1 = clamp(i.x+1,0,limit.x);
   int y1 = clamp(i.y+1,0,limit.y);
   float d00 = input_texture.Load(int3(int2(x0,y0), 0)).x;
   float d10 = input_texture.Load(int3(int2(x1,y0), 0)).x;
   float d01 = input_texture.Load(int3(int2(x0,y1), 0)).x;
   float d11 = input_texture.Load(int3(int2(x1,y1), 0)).x;
   float nearest = min(min(d00,d10),min(d01,d11));
   float w00 = (1.0-f.x)*(1.0-f.y)/(0.01+abs(d00-nearest));
   float w10 = f.x*(1.0-f.y)/(0.01+abs(d10-nearest));
   float w01 = (1.0-f.x)*f.y/(0.01+abs(d01-nearest));
   float w11 = f.x*f.y/(0.01+abs(d11-nearest));
   float4 sum = color_texture.Load(int3(int2(x0,y0), 0))*w00+color_texture.Load(int3(int2(x1,y0), 0))*w10+color_texture.Load(int3(int2(x0,y1), 0))*w01+color_texture.Load(int3(int2(x1,y1), 0))*w11;
   _qxs_d3d_output_.out_color = sum/max(w00+w10+w01+w11,0.0001);
   return _qxs_d3d_output_;
}


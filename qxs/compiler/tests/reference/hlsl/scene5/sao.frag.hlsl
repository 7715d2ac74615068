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
   float4x4 view;
   float4 inv_resolution;
   float sao_projection_scale;
};

struct qxs_d3d_input_layout_type__
{
   float3 v_ray : v_ray;
   float2 v_uv : v_uv;
};

struct qxs_d3d_output_layout_type__
{
   float4 out_occlusion : SV_TARGET0;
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











































Texture2D gbuffer_depth_texture : register(t0);
SamplerState gbuffer_depth_texture__qxs_sampler__ : register(s0);

Texture2D gbuffer_normal_texture : register(t1);
SamplerState gbuffer_normal_texture__qxs_sampler__ : register(s1);

static const float kRadius = 0.5;
static const float kBias = 0.01;
static const float2 kSpiral[8] = {float2(0.17,0.1), float2( -0.26,0.3), float2( -0.25, -0.45), float2(0.58, -0.2), 
float2(0.1,0.7), float2( -0.76,0.1), float2( -0.3, -0.85), float2(0.92, -0.39)};

float3 ViewPosition(float2 uv, float3 ray)
{
   return ray*gbuffer_depth_texture.SampleLevel(gbuffer_depth_texture__qxs_sampler__, uv, 0.0).x;
}

float Ring(float3 position, float3 normal, float2 uv, float radius_pixels, float radius,
inout qxs_d3d_input_layout_type__ _qxs_d3d_input_)
{
   float3 ray_du = ddx(_qxs_d3d_input_.v_ray)/ddx(_qxs_d3d_input_.v_uv.x);
   float3 ray_dv = ddy(_qxs_d3d_input_.v_ray)/ddy(_qxs_d3d_input_.v_uv.y);
   float occlusion = 0.0;
   [ loop ]
   for (int i = 0; i < 8; i++ )
   {
      float2 tap_uv = uv+kSpiral[i]*radius_pixels*inv_resolution.xy;
      float2 shift = tap_uv-uv;
      float3 tap = ViewPosition(tap_uv,_qxs_d3d_input_.v_ray+ray_du*shift.x+ray_dv*shift.y);
      float3 to_tap = tap-position;
      float vv = dot(to_tap,to_tap);
      float vn = dot(to_tap,normal);
      float falloff = max(radius*radius-vv,0.0)/(radius*radius);
      occlusion += falloff*max(vn/sqrt(vv+0.0001)-kBias,0.0);
   }
   
   return occlusion/8.0;
}

qxs_d3d_output_layout_type__ fragment_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   float4 gl_FragCoord : SV_POSITION,
   bool gl_FrontFacing : SV_IsFrontFace
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float3 position = ViewPosition(_qxs_d3d_input_.v_uv,_qxs_d3d_input_.v_ray);
   float3 world_normal = DecodeNormal(gbuffer_normal_texture.SampleLevel(gbuffer_normal_texture__qxs_sampler__, _qxs_d3d_input_.v_uv, 0.0).xyz);
   float3 normal = normalize((mul(view,float4(world_normal,0.0))).xyz);
   float depth = max(gbuffer_depth_texture.SampleLevel(gbuffer_depth_texture__qxs_sampler__, _qxs_d3d_input_.v_uv, 0.0).x,0.01);
   float occlusion = Ring(position,normal,_qxs_d3d_input_.v_uv,kRadius*sao_projection_scale/depth,kRadius, _qxs_d3d_input_);
   float visibility = Saturate(1.0-1.5*occlusion);
   _qxs_d3d_output_.out_occlusion = float4(visibility,visibility,visibility,visibility);
   return _qxs_d3d_output_;
}


layout(early_fragment_tests) in;


layout(push_constant) uniform uniformObject1_push
{
   layout( offset = 0 ) uniform highp mat4 view;
   layout( offset = 64 ) uniform highp vec4 inv_resolution;
   layout( offset = 80 ) uniform highp float sao_projection_scale;
} qxs_push_constant_;





const highp float kPi = 3.14159265;

highp vec3 EncodeNormal(highp vec3 n)
{
   return n*0.5+0.5;
}

highp vec3 DecodeNormal(highp vec3 texel)
{
   return normalize(texel*2.0-1.0);
}


highp float LinearDepth(highp float depth, highp vec4 parameters)
{
   return parameters.y/(depth-parameters.x);
}


highp float NdcDepth(highp float depth)
{
   
   
   
   return depth;
}



highp vec3 WorldPosition(highp vec2 ndc, highp float depth, highp mat4 inverse_view_projection)
{
   highp vec4 p = inverse_view_projection*vec4(ndc,NdcDepth(depth),1.0);
   return p.xyz/p.w;
}

highp float Saturate(highp float x)
{
   return clamp(x,0.0,1.0);
}



highp vec3 DirectBrdf(highp vec3 albedo, highp vec3 f0, highp float roughness, highp vec3 n, highp vec3 v, highp vec3 l)
{
   highp float n_dot_l = Saturate(dot(n,l));
   highp vec3 h = normalize(v+l);
   highp float n_dot_v = max(dot(n,v),0.001);
   highp float n_dot_h = Saturate(dot(n,h));
   highp float v_dot_h = Saturate(dot(v,h));
   highp float a = max(roughness*roughness,0.002);
   highp float a2 = a*a;
   highp float d = n_dot_h*n_dot_h*(a2-1.0)+1.0;
   highp float distribution = a2/(kPi*d*d);
   highp float k = a*0.5;
   highp float visibility = 0.25/((n_dot_l*(1.0-k)+k)*(n_dot_v*(1.0-k)+k));
   highp vec3 fresnel = f0+(vec3(1.0,1.0,1.0)-f0)*pow(1.0-v_dot_h,5.0);
   highp vec3 diffuse = albedo*(vec3(1.0,1.0,1.0)-f0)/kPi;
   return (diffuse+fresnel*(distribution*visibility))*n_dot_l;
}


highp vec2 ScreenUv(highp vec2 ndc)
{
   
   
   
   return ndc*0.5+0.5;
}




highp vec3 DecodeSky(highp vec4 texel)
{
   
   
   
   
   
   return texel.xyz;
}








































layout( location = 0 ) in highp vec2 v_uv;
layout( location = 1 ) in highp vec3 v_ray;
layout( location = 0 ) out highp vec4 out_occlusion;
layout( binding = 0, set = 1 ) uniform highp sampler2D gbuffer_depth_texture;
layout( binding = 1, set = 1 ) uniform highp sampler2D gbuffer_normal_texture;




const highp float kRadius = 0.5;
const highp float kBias = 0.01;
const highp vec2 kSpiral[8] = vec2[8](vec2(0.17,0.1), vec2( -0.26,0.3), vec2( -0.25, -0.45), vec2(0.58, -0.2), 
vec2(0.1,0.7), vec2( -0.76,0.1), vec2( -0.3, -0.85), vec2(0.92, -0.39));

highp vec3 ViewPosition(highp vec2 uv, highp vec3 ray)
{
   return ray*textureLod(gbuffer_depth_texture,uv,0.0).x;
}

highp float Ring(highp vec3 position, highp vec3 normal, highp vec2 uv, highp float radius_pixels, highp float radius)
{
   
   highp vec3 ray_du = dFdx(v_ray)/dFdx(v_uv.x);
   highp vec3 ray_dv = dFdy(v_ray)/dFdy(v_uv.y);
   highp float occlusion = 0.0;
   for (highp int i = 0; i < 8; i++ )
   {
      highp vec2 tap_uv = uv+kSpiral[i]*radius_pixels*qxs_push_constant_.inv_resolution.xy;
      highp vec2 shift = tap_uv-uv;
      highp vec3 tap = ViewPosition(tap_uv,v_ray+ray_du*shift.x+ray_dv*shift.y);
      highp vec3 to_tap = tap-position;
      highp float vv = dot(to_tap,to_tap);
      highp float vn = dot(to_tap,normal);
      highp float falloff = max(radius*radius-vv,0.0)/(radius*radius);
      occlusion += falloff*max(vn/sqrt(vv+0.0001)-kBias,0.0);
   }
   
   return occlusion/8.0;
}

void main()
{
   highp vec3 position = ViewPosition(v_uv,v_ray);
   highp vec3 world_normal = DecodeNormal(textureLod(gbuffer_normal_texture,v_uv,0.0).xyz);
   highp vec3 normal = normalize((qxs_push_constant_.view*vec4(world_normal,0.0)).xyz);
   highp float depth = max(textureLod(gbuffer_depth_texture,v_uv,0.0).x,0.01);
   highp float occlusion = Ring(position,normal,v_uv,kRadius*qxs_push_constant_.sao_projection_scale/depth,kRadius);
   
   
   highp float visibility = Saturate(1.0-1.5*occlusion);
   out_occlusion = vec4(visibility,visibility,visibility,visibility);
}


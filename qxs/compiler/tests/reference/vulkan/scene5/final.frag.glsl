layout(early_fragment_tests) in;


layout(std140, binding = 0, set = 0) uniform uniformObject1_0
{
   uniform highp mat4 vp_inv;
   uniform highp vec4 color_correction;
} qxs_uniform_object_0_;

layout(push_constant) uniform uniformObject1_push
{
   layout( offset = 0 ) uniform highp vec4 hdr_abcd;
   layout( offset = 16 ) uniform highp vec4 hdr_efw_tau;
   layout( offset = 32 ) uniform highp float hdr_tonemap_white;
   layout( offset = 48 ) uniform highp vec4 fog_color;
   layout( offset = 64 ) uniform highp vec4 fog_parameters1;
   layout( offset = 80 ) uniform highp vec4 fog_parameters2;
   layout( offset = 96 ) uniform highp vec4 view_pos;
   layout( offset = 112 ) uniform highp vec2 inv_resolution;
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












































highp vec3 FilmicCurve(highp vec3 x)
{
   highp float a = qxs_push_constant_.hdr_abcd.x;
   highp float b = qxs_push_constant_.hdr_abcd.y;
   highp float c = qxs_push_constant_.hdr_abcd.z;
   highp float d = qxs_push_constant_.hdr_abcd.w;
   highp float e = qxs_push_constant_.hdr_efw_tau.x;
   highp float f = qxs_push_constant_.hdr_efw_tau.y;
   highp vec3 numerator = x*(x*a+c*b)+d*e;
   highp vec3 denominator = x*(x*a+b)+d*f;
   return numerator/denominator-e/f;
}

highp vec3 Tonemap(highp vec3 color)
{
   
   
   
   return color/(color+1.0);
}












highp vec3 ApplyFog(highp vec3 color, highp float view_distance, highp float height)
{
   highp float amount = clamp((view_distance-qxs_push_constant_.fog_parameters1.y)*qxs_push_constant_.fog_parameters1.z,0.0,qxs_push_constant_.fog_parameters1.w);
   amount *= Saturate(1.0-(height-qxs_push_constant_.fog_parameters2.y)*qxs_push_constant_.fog_parameters2.z);
   return mix(color,qxs_push_constant_.fog_color.xyz,Saturate(amount*qxs_push_constant_.fog_color.w));
}













layout( location = 0 ) in highp vec2 v_uv;
layout( location = 1 ) in highp vec2 v_ndc;
layout( location = 0 ) out highp vec4 out_color;
layout( binding = 0, set = 1 ) uniform highp sampler2D lighting_texture;
layout( binding = 1, set = 1 ) uniform highp sampler2D gbuffer_depth_texture;
























layout( std430, binding = 0, set = 2 ) readonly buffer hdr_exposure
{
   highp vec4 hdr_exposure_inner_data_[];
};

highp float Exposure()
{
   return hdr_exposure_inner_data_[0].y;
}

highp vec3 SceneColor(highp vec2 uv)
{
   highp vec3 color = textureLod(lighting_texture,uv,0.0).xyz;
   
   
   
   
   
   
   
   return color;
}

void main()
{
   highp float depth = textureLod(gbuffer_depth_texture,v_uv,0.0).x;
   highp vec3 world = WorldPosition(v_ndc,depth,qxs_uniform_object_0_.vp_inv);
   highp vec3 color = SceneColor(v_uv);
   
   
   
   
   
   
   
   if (depth < 1.0)
      color = ApplyFog(color,length(world-qxs_push_constant_.view_pos.xyz),world.y);
   
   color = Tonemap(color*Exposure());
   
   
   
   
   
   
   highp float luma = dot(color,vec3(0.2126,0.7152,0.0722));
   color = mix(vec3(luma,luma,luma),color,qxs_uniform_object_0_.color_correction.x);
   
   color = clamp(color*qxs_uniform_object_0_.color_correction.y+vec3(qxs_uniform_object_0_.color_correction.z,qxs_uniform_object_0_.color_correction.z,qxs_uniform_object_0_.color_correction.z),vec3(0.0,0.0,0.0),vec3(1.0,1.0,1.0));
   out_color = vec4(color,1.0);
}


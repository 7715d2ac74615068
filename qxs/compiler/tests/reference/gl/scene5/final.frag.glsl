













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








































uniform highp vec4 hdr_abcd;
uniform highp vec4 hdr_efw_tau;
uniform highp float hdr_tonemap_white;

highp vec3 FilmicCurve(highp vec3 x)
{
   highp float a = hdr_abcd.x;
   highp float b = hdr_abcd.y;
   highp float c = hdr_abcd.z;
   highp float d = hdr_abcd.w;
   highp float e = hdr_efw_tau.x;
   highp float f = hdr_efw_tau.y;
   highp vec3 numerator = x*(x*a+c*b)+d*e;
   highp vec3 denominator = x*(x*a+b)+d*f;
   return numerator/denominator-e/f;
}

highp vec3 Tonemap(highp vec3 color)
{
   
   
   
   return color/(color+1.0);
}








uniform highp vec4 fog_color;
uniform highp vec4 fog_parameters1;
uniform highp vec4 fog_parameters2;

highp vec3 ApplyFog(highp vec3 color, highp float view_distance, highp float height)
{
   highp float amount = clamp((view_distance-fog_parameters1.y)*fog_parameters1.z,0.0,fog_parameters1.w);
   amount *= Saturate(1.0-(height-fog_parameters2.y)*fog_parameters2.z);
   return mix(color,fog_color.xyz,Saturate(amount*fog_color.w));
}













in highp vec2 v_uv;
in highp vec2 v_ndc;
layout( location = 0 ) out highp vec4 out_color;
uniform highp sampler2D lighting_texture;
uniform highp sampler2D gbuffer_depth_texture;
uniform highp mat4 vp_inv;
uniform highp vec4 view_pos;
uniform highp vec2 inv_resolution;












uniform highp vec4 color_correction;








layout( std430, binding = 0 ) readonly buffer hdr_exposure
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
   highp vec3 world = WorldPosition(v_ndc,depth,vp_inv);
   highp vec3 color = SceneColor(v_uv);
   
   
   
   
   
   
   
   if (depth < 1.0)
      color = ApplyFog(color,length(world-view_pos.xyz),world.y);
   
   color = Tonemap(color*Exposure());
   
   
   
   
   
   
   highp float luma = dot(color,vec3(0.2126,0.7152,0.0722));
   color = mix(vec3(luma,luma,luma),color,color_correction.x);
   
   color = clamp(color*color_correction.y+vec3(color_correction.z,color_correction.z,color_correction.z),vec3(0.0,0.0,0.0),vec3(1.0,1.0,1.0));
   out_color = vec4(color,1.0);
}


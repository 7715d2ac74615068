layout(early_fragment_tests) in;


layout(push_constant) uniform uniformObject1_push
{
   layout( offset = 0 ) uniform highp float emissive_intensity;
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
layout( location = 0 ) out highp vec4 out_lighting;
layout( binding = 0, set = 0 ) uniform highp sampler2D emissive_texture;


void main()
{
   highp vec3 emissive = texture(emissive_texture,v_uv).xyz*qxs_push_constant_.emissive_intensity;
   out_lighting = vec4(emissive,1.0);
}
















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













































out highp vec4 v_clip_current;
out highp vec4 v_clip_previous;

void PassVelocity(highp vec4 current, highp vec4 previous)
{
   v_clip_current = current;
   v_clip_previous = previous;
}







































in highp vec3 in_position;
in highp vec2 in_texcoord0_;
in highp vec3 in_normal;







out highp vec2 v_uv;
out highp vec3 v_normal;



uniform highp mat4 model;
uniform highp mat4 mvp;
uniform highp mat4 prev_mvp;









































void main()
{
   highp vec4 position = vec4(in_position,1.0);
   highp vec4 previous = position;
   highp vec3 normal = in_normal;
   
   
   
   
   
   v_uv = in_texcoord0_;
   v_normal = (model*vec4(normal,0.0)).xyz;
   
   
   
   
   
   
   
   gl_Position = mvp*position;
   PassVelocity(gl_Position,prev_mvp*previous);
}


layout(early_fragment_tests) in;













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
layout( location = 0 ) out highp vec4 out_brdf;

const highp int kSampleCount = 256;
const highp int kSampleBits = 8;


highp float RadicalInverse(highp int i)
{
   highp float result = 0.0;
   highp float scale = 0.5;
   highp float n = float(i);
   for (highp int bit = 0; bit < kSampleBits; bit++ )
   {
      highp float half_n = floor(n*0.5);
      if (n-half_n*2.0 > 0.5)
         result += scale;
      
      scale *= 0.5;
      n = half_n;
   }
   
   return result;
}

highp float SmithSchlick(highp float n_dot_x, highp float k)
{
   return n_dot_x/(n_dot_x*(1.0-k)+k);
}

void main()
{
   highp float n_dot_v = max(v_uv.x,0.0001);
   highp float roughness = v_uv.y;
   highp float alpha = roughness*roughness;
   highp float k = alpha*0.5;
   highp vec3 v = vec3(sqrt(1.0-n_dot_v*n_dot_v),0.0,n_dot_v);
   highp float scale = 0.0;
   highp float bias = 0.0;
   for (highp int i = 0; i < kSampleCount; i++ )
   {
      highp float phi = 2.0*kPi*(float(i)+0.5)/float(kSampleCount);
      highp float xi = RadicalInverse(i);
      highp float cos_theta = sqrt((1.0-xi)/(1.0+(alpha*alpha-1.0)*xi));
      highp float sin_theta = sqrt(max(1.0-cos_theta*cos_theta,0.0));
      highp vec3 h = vec3(sin_theta*cos(phi),sin_theta*sin(phi),cos_theta);
      highp float v_dot_h = dot(v,h);
      highp vec3 l = 2.0*v_dot_h*h-v;
      highp float n_dot_l = l.z;
      if (n_dot_l > 0.0)
      {
         highp float n_dot_h = max(h.z,0.0001);
         highp float g = SmithSchlick(n_dot_v,k)*SmithSchlick(n_dot_l,k);
         highp float g_vis = g*max(v_dot_h,0.0)/(n_dot_h*n_dot_v);
         highp float fc = pow(1.0-max(v_dot_h,0.0),5.0);
         scale += (1.0-fc)*g_vis;
         bias += fc*g_vis;
      }
      
   }
   
   out_brdf = vec4(scale/float(kSampleCount),bias/float(kSampleCount),0.0,1.0);
}


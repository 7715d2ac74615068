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
   float2 v_uv : v_uv;
};

struct qxs_d3d_output_layout_type__
{
   float4 out_brdf : SV_TARGET0;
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











































static const int kSampleCount = 256;
static const int kSampleBits = 8;


float RadicalInverse(int i)
{
   float result = 0.0;
   float scale = 0.5;
   float n = ((float)(i));
   [ loop ]
   for (int bit = 0; bit < kSampleBits; bit++ )
   {
      float half_n = floor(n*0.5);
      if (n-half_n*2.0 > 0.5)
         result += scale;
      
      scale *= 0.5;
      n = half_n;
   }
   
   return result;
}

float SmithSchlick(float n_dot_x, float k)
{
   return n_dot_x/(n_dot_x*(1.0-k)+k);
}

qxs_d3d_output_layout_type__ fragment_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   float4 gl_FragCoord : SV_POSITION,
   bool gl_FrontFacing : SV_IsFrontFace
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   float n_dot_v = max(_qxs_d3d_input_.v_uv.x,0.0001);
   float roughness = _qxs_d3d_input_.v_uv.y;
   float alpha = roughness*roughness;
   float k = alpha*0.5;
   float3 v = float3(sqrt(1.0-n_dot_v*n_dot_v),0.0,n_dot_v);
   float scale = 0.0;
   float bias = 0.0;
   [ loop ]
   for (int i = 0; i < kSampleCount; i++ )
   {
      float phi = 2.0*kPi*(((float)(i))+0.5)/((float)(kSampleCount));
      float xi = RadicalInverse(i);
      float cos_theta = sqrt((1.0-xi)/(1.0+(alpha*alpha-1.0)*xi));
      float sin_theta = sqrt(max(1.0-cos_theta*cos_theta,0.0));
      float3 h = float3(sin_theta*cos(phi),sin_theta*sin(phi),cos_theta);
      float v_dot_h = dot(v,h);
      float3 l = 2.0*v_dot_h*h-v;
      float n_dot_l = l.z;
      if (n_dot_l > 0.0)
      {
         float n_dot_h = max(h.z,0.0001);
         float g = SmithSchlick(n_dot_v,k)*SmithSchlick(n_dot_l,k);
         float g_vis = g*max(v_dot_h,0.0)/(n_dot_h*n_dot_v);
         float fc = pow(1.0-max(v_dot_h,0.0),5.0);
         scale += (1.0-fc)*g_vis;
         bias += fc*g_vis;
      }
      
   }
   
   _qxs_d3d_output_.out_brdf = float4(scale/((float)(kSampleCount)),bias/((float)(kSampleCount)),0.0,1.0);
   return _qxs_d3d_output_;
}


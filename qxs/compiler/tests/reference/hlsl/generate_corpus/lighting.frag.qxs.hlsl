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
   float4 light_positions[4];
   float4 light_colors[4];
};

cbuffer cb1 : register(b1)
{
   float4 camera_position;
};

cbuffer cb2 : register(b2)
{
   float4x4 shadow_matrix;
};

struct qxs_d3d_input_layout_type__
{
   float3 v_normal : v_normal;
   float2 v_uv : v_uv;
   float3 v_world : v_world;
};

struct qxs_d3d_output_layout_type__
{
   float4 frag_color : SV_TARGET0;
};

Texture2D albedo_map : register(t0);
SamplerState albedo_map__qxs_sampler__ : register(s0);

Texture2D shadow_map : register(t1);
SamplerComparisonState shadow_map__qxs_sampler__ : register(s1);

struct Surface
{
   float3 normal;
   float3 position;
   min16float3 albedo;
   float roughness;
};

float distribution(float n_dot_h, float roughness)
{
   float a = roughness*roughness;
   float a2 = a*a;
   float d = n_dot_h*n_dot_h*(a2-1.0)+1.0;
   return a2/(3.14159*d*d);
}

float shadow(float3 world)
{
   float4 p = mul(shadow_matrix,float4(world,1.0));
   float3 q = p.xyz/p.w;
   return __qxs_sample_2d_depth__(shadow_map, shadow_map__qxs_sampler__, float3(q.x*0.5+0.5,q.y*0.5+0.5,q.z));
}

float3 shade(Surface s, float3 view)
{
   float3 result = float3(0.0,0.0,0.0);
   [ loop ]
   for (int i = 0; i < 4; i++ )
   {
      float3 l = normalize(light_positions[i].xyz-s.position);
      float3 h = normalize(l+view);
      float n_dot_l = clamp(dot(s.normal,l),0.0,1.0);
      float n_dot_h = clamp(dot(s.normal,h),0.0,1.0);
      if (n_dot_l <= 0.0)
      {
         continue;
      }
      
      float specular = distribution(n_dot_h,s.roughness);
      result += light_colors[i].xyz*(float3(s.albedo.x,s.albedo.y,s.albedo.z)+float3(specular,specular,specular))*n_dot_l;
   }
   
   return result*shadow(s.position);
}

qxs_d3d_output_layout_type__ fragment_main(
   qxs_d3d_input_layout_type__ _qxs_d3d_input_,
   float4 gl_FragCoord : SV_POSITION,
   bool gl_FrontFacing : SV_IsFrontFace
)
{
   qxs_d3d_output_layout_type__ _qxs_d3d_output_ = (qxs_d3d_output_layout_type__)0;
   Surface s;
   s.normal = normalize(_qxs_d3d_input_.v_normal);
   s.position = _qxs_d3d_input_.v_world;
   min16float4 texel = ((min16float4)(albedo_map.Sample(albedo_map__qxs_sampler__, _qxs_d3d_input_.v_uv)));
   s.albedo = texel.xyz;
   s.roughness = texel.w > 0.5 ? 0.25 : 0.75;
   float3 view = normalize(camera_position.xyz-_qxs_d3d_input_.v_world);
   float3 color = shade(s,view);
   if (texel.w < 0.01)
      discard;
   
   _qxs_d3d_output_.frag_color = float4(pow(color,float3(0.4545,0.4545,0.4545)),1.0);
   return _qxs_d3d_output_;
}


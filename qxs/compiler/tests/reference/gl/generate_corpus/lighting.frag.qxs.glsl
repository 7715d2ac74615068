

in highp vec3 v_normal;
in highp vec3 v_world;
in highp vec2 v_uv;
layout( location = 0 ) out highp vec4 frag_color;
uniform highp vec4 light_positions[4];
uniform highp vec4 light_colors[4];
uniform highp vec4 camera_position;
uniform mediump sampler2D albedo_map;
uniform highp sampler2DShadow shadow_map;
uniform highp mat4 shadow_matrix;

struct Surface
{
   highp vec3 normal;
   highp vec3 position;
   mediump vec3 albedo;
   highp float roughness;
};

highp float distribution(highp float n_dot_h, highp float roughness)
{
   highp float a = roughness*roughness;
   highp float a2 = a*a;
   highp float d = n_dot_h*n_dot_h*(a2-1.0)+1.0;
   return a2/(3.14159*d*d);
}

highp float shadow(highp vec3 world)
{
   highp vec4 p = shadow_matrix*vec4(world,1.0);
   highp vec3 q = p.xyz/p.w;
   return texture(shadow_map,vec3(q.x*0.5+0.5,q.y*0.5+0.5,q.z));
}

highp vec3 shade(Surface s, highp vec3 view)
{
   highp vec3 result = vec3(0.0,0.0,0.0);
   for (highp int i = 0; i < 4; i++ )
   {
      highp vec3 l = normalize(light_positions[i].xyz-s.position);
      highp vec3 h = normalize(l+view);
      highp float n_dot_l = clamp(dot(s.normal,l),0.0,1.0);
      highp float n_dot_h = clamp(dot(s.normal,h),0.0,1.0);
      if (n_dot_l <= 0.0)
      {
         continue;
      }
      
      highp float specular = distribution(n_dot_h,s.roughness);
      result += light_colors[i].xyz*(vec3(s.albedo.x,s.albedo.y,s.albedo.z)+vec3(specular,specular,specular))*n_dot_l;
   }
   
   return result*shadow(s.position);
}

void main()
{
   Surface s;
   s.normal = normalize(v_normal);
   s.position = v_world;
   mediump vec4 texel = texture(albedo_map,v_uv);
   s.albedo = texel.xyz;
   s.roughness = texel.w > 0.5 ? 0.25 : 0.75;
   highp vec3 view = normalize(camera_position.xyz-v_world);
   highp vec3 color = shade(s,view);
   if (texel.w < 0.01)
      discard;
   
   frag_color = vec4(pow(color,vec3(0.4545,0.4545,0.4545)),1.0);
}


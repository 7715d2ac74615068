out gl_PerVertex
{
  vec4 gl_Position;
};

layout(std140, binding = 0, set = 0) uniform uniformObject0_0
{
   uniform highp vec4 wind[4];
} qxs_uniform_object_0_;

layout(push_constant) uniform uniformObject0_push
{
   layout( offset = 0 ) uniform highp mat4 model;
   layout( offset = 64 ) uniform highp mat4 view_projection;
} qxs_push_constant_;

layout( location = 0 ) in highp vec3 position;
layout( location = 1 ) in highp vec3 normal;
layout( location = 2 ) in highp vec2 uv;
layout( location = 0 ) out highp vec3 v_normal;
layout( location = 1 ) out highp vec3 v_world;
layout( location = 2 ) out highp vec2 v_uv;
layout( binding = 0, set = 1 ) uniform highp sampler2D height_map;
struct Displacement
{
   highp float height;
   highp vec2 offset;
};

Displacement displace(highp vec2 coord)
{
   Displacement d;
   d.height = textureLod(height_map,coord,0.0).x;
   highp vec4 texel = texelFetch(height_map,ivec2(0,0),0);
   highp vec4 next = texelFetchOffset(height_map,ivec2(0,0),0,ivec2(1,0));
   highp vec4 gathered = textureGather(height_map,coord);
   highp vec4 shifted = textureLodOffset(height_map,coord,0.0,ivec2(0,1));
   highp vec4 corner = textureGatherOffset(height_map,coord,ivec2(1,1));
   d.offset = vec2(texel.x+next.y+corner.x,gathered.z+shifted.w);
   return d;
}

void main()
{
   Displacement d = displace(uv);
   highp vec3 sway = vec3(0.0,0.0,0.0);
   for (highp int i = 0; i < 4; i++ )
   {
      sway += qxs_uniform_object_0_.wind[i].xyz*(d.height*float(i+1));
   }
   
   highp vec4 world = qxs_push_constant_.model*vec4(position+normal*d.height+sway,1.0);
   v_world = world.xyz;
   v_normal = normalize((qxs_push_constant_.model*vec4(normal,0.0)).xyz);
   v_uv = uv+d.offset;
   gl_Position = qxs_push_constant_.view_projection*world;
}




in highp vec3 position;
in highp vec3 normal;
in highp vec2 uv;
out highp vec3 v_normal;
out highp vec3 v_world;
out highp vec2 v_uv;
uniform highp mat4 model;
uniform highp mat4 view_projection;
uniform highp sampler2D height_map;
uniform highp vec4 wind[4];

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
      sway += wind[i].xyz*(d.height*float(i+1));
   }
   
   highp vec4 world = model*vec4(position+normal*d.height+sway,1.0);
   v_world = world.xyz;
   v_normal = normalize((model*vec4(normal,0.0)).xyz);
   v_uv = uv+d.offset;
   gl_Position = view_projection*world;
}


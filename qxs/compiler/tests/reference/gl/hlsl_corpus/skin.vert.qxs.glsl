

in highp vec4 position;
in highp vec3 normal;
in highp vec2 uv;
out highp vec2 v_uv;
out highp vec3 v_normal;
uniform highp mat4 world;
uniform highp mat4 view_projection;
uniform highp vec4 bones[8];
uniform highp sampler2D displacement;

highp vec3 offset(highp vec2 coords)
{
   return textureLod(displacement,coords,0.0).xyz*bones[gl_VertexID].w;
}

void place(highp vec4 p)
{
   gl_Position = view_projection*p;
   v_normal = (world*vec4(normal,0.0)).xyz;
}

void main()
{
   highp vec4 moved = world*vec4(position.xyz+offset(uv),1.0);
   place(moved);
   v_uv = uv.st;
}


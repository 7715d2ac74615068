out gl_PerVertex
{
  vec4 gl_Position;
};

layout(std140, binding = 0, set = 0) uniform uniformObject0_0
{
   uniform highp vec4 bones[8];
} qxs_uniform_object_0_;

layout(push_constant) uniform uniformObject0_push
{
   layout( offset = 0 ) uniform highp mat4 world;
   layout( offset = 64 ) uniform highp mat4 view_projection;
} qxs_push_constant_;

layout( location = 0 ) in highp vec4 position;
layout( location = 1 ) in highp vec3 normal;
layout( location = 2 ) in highp vec2 uv;
layout( location = 0 ) out highp vec2 v_uv;
layout( location = 1 ) out highp vec3 v_normal;
layout( binding = 0, set = 1 ) uniform highp sampler2D displacement;
highp vec3 offset(highp vec2 coords)
{
   return textureLod(displacement,coords,0.0).xyz*qxs_uniform_object_0_.bones[gl_VertexIndex].w;
}

void place(highp vec4 p)
{
   gl_Position = qxs_push_constant_.view_projection*p;
   v_normal = (qxs_push_constant_.world*vec4(normal,0.0)).xyz;
}

void main()
{
   highp vec4 moved = qxs_push_constant_.world*vec4(position.xyz+offset(uv),1.0);
   place(moved);
   v_uv = uv.st;
}


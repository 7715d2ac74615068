out gl_PerVertex
{
  vec4 gl_Position;
};

layout(std140, binding = 0, set = 0) uniform uniformObject0_0
{
   uniform highp mat4 view_rotation;
} qxs_uniform_object_0_;

layout( location = 0 ) in highp vec4 position;
layout( location = 1 ) in highp vec2 uv;
layout( location = 0 ) out highp vec2 v_uv;
layout( location = 1 ) out highp vec3 v_dir;
void main()
{
   gl_Position = position;
   v_uv = uv;
   v_dir = (qxs_uniform_object_0_.view_rotation*vec4(position.xyz,0.0)).xyz;
}


out gl_PerVertex
{
  vec4 gl_Position;
};

layout(push_constant) uniform uniformObject0_push
{
   layout( offset = 0 ) uniform highp mat4 world_view_projection;
   layout( offset = 64 ) uniform highp vec4 eye;
} qxs_push_constant_;

layout( location = 0 ) in highp vec3 position;
layout( location = 0 ) out highp vec3 v_world;
layout( location = 1 ) out highp vec3 v_view;
void main()
{
   v_world = position;
   v_view = qxs_push_constant_.eye.xyz-position;
   gl_Position = qxs_push_constant_.world_view_projection*vec4(position,1.0);
}




in highp vec3 position;
out highp vec3 v_world;
out highp vec3 v_view;
uniform highp mat4 world_view_projection;
uniform highp vec4 eye;

void main()
{
   v_world = position;
   v_view = eye.xyz-position;
   gl_Position = world_view_projection*vec4(position,1.0);
}


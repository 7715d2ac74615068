

in highp vec4 position;
in highp vec2 uv;
out highp vec2 v_uv;
out highp vec3 v_dir;
uniform highp mat4 view_rotation;

void main()
{
   gl_Position = position;
   v_uv = uv;
   v_dir = (view_rotation*vec4(position.xyz,0.0)).xyz;
}


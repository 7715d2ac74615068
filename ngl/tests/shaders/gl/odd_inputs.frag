#version 430
in vec3 v_tint;
out vec4 result;
void main()
{
    result = vec4(v_tint, 1.0);
}

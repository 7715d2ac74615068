#version 430
in vec3 position;
uniform mat4 M;
void main()
{
    gl_Position = M * vec4(position, 1.0);
}

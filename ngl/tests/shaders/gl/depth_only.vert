#version 430
in vec3 position;
uniform float depth;
void main()
{
    gl_Position = vec4(position.xy, depth, 1.0);
}

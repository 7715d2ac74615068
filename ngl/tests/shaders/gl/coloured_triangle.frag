#version 430
uniform vec4 color;
uniform float W[2];
out vec4 result;
void main()
{
    result = color * W[0] * W[1];
}

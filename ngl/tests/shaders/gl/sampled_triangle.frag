#version 430
uniform sampler2D T;
out vec4 result;
void main()
{
    result = texelFetch(T, ivec2(0, 0), 0);
}

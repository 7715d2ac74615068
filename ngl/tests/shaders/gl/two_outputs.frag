#version 430
uniform vec4 first_color;
uniform vec4 second_color;
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main()
{
    first = first_color;
    second = second_color;
}

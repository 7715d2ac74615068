#version 450
layout(location = 0) in vec4 in_position;
vec4 moved()
{
    return in_position;
}

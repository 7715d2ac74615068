#version 450
layout(location = 0) in vec4 in_position;
layout(set = 0, binding = 0) uniform uniformObject0
{
    mat4 transform;
    vec4 shift;
} draw;
void main()
{
    gl_Position = draw.transform * in_position + draw.shift;
}

#version 450
layout(push_constant) uniform uniformObjectPush
{
    vec4 colour;
    float scale;
} push;
layout(location = 0) out vec4 out_first;
layout(location = 1) out vec4 out_second;
void main()
{
    out_first = push.colour * push.scale;
    out_second = push.colour * push.scale;
}

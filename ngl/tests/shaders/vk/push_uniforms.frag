#version 450
layout(push_constant) uniform uniformObjectPush
{
    vec4 colour;
    float scale;
} push;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = push.colour * push.scale;
}

#version 450
layout(push_constant) uniform push_block
{
    vec4 colour;
    float scale;
    int mode;
} push;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = push.colour * push.scale * float(push.mode);
}

#version 450
layout(set = 1, binding = 0) uniform uniformObject1
{
    vec4 tint;
    float exposure;
} frame;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = frame.tint * frame.exposure;
}

#version 450
layout(set = 0, binding = 1) uniform uniformObject1
{
    vec4 tint;
    float scale;
} fragment;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = fragment.tint * fragment.scale;
}

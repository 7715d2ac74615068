#version 450
layout(push_constant) uniform uniformObject
{
    layout(offset = 64) float fade;
} push;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = vec4(push.fade);
}

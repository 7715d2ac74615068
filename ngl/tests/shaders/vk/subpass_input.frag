#version 450
layout(input_attachment_index = 0, set = 0, binding = 2) uniform subpassInput previous_colour;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = subpassLoad(previous_colour) * 0.5;
}

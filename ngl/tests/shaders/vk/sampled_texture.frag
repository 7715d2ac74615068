#version 450
layout(set = 0, binding = 1) uniform sampler2D colour_texture;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = texture(colour_texture, vec2(0.5));
}

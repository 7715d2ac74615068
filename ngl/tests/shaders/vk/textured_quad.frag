#version 450
layout(location = 0) in vec2 in_texcoord;
layout(location = 1) in vec4 in_colour;
layout(set = 0, binding = 1) uniform sampler2D colour_texture;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = texture(colour_texture, in_texcoord) * in_colour;
}

#version 450
layout(location = 0) in vec2 in_texcoord;
layout(set = 0, binding = 3) uniform sampler2DShadow shadow_map;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = vec4(texture(shadow_map, vec3(in_texcoord, 0.5)));
}

#version 450
layout(set = 0, binding = 3) uniform sampler2DShadow shadow_map;
layout(location = 0) out vec4 out_colour;
void main()
{
    out_colour = vec4(texture(shadow_map, vec3(0.5, 0.5, 0.5)));
}

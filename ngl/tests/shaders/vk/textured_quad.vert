#version 450
layout(location = 0) in vec2 in_position;
layout(location = 1) in float in_weight;
layout(location = 2) in vec3 in_normal;
layout(location = 3) in vec4 in_colour;
layout(location = 4) in ivec2 in_index;
layout(location = 0) out vec2 out_texcoord;
layout(location = 1) out vec4 out_colour;
void main()
{
    out_texcoord = in_position * 0.5 + 0.5 + in_normal.xy * in_weight + vec2(in_index);
    out_colour = in_colour;
    gl_Position = vec4(in_position, 0.0, 1.0);
}

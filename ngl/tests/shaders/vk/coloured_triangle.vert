#version 450
layout(location = 0) in vec3 in_position;
layout(set = 0, binding = 0) uniform draw_uniforms
{
    mat4 mvp;
    vec4 offsets[4];
    ivec3 cell;
    uint flags;
} draw;
void main()
{
    gl_Position = draw.mvp * vec4(in_position, 1.0) + draw.offsets[draw.flags & 3u] + vec4(draw.cell, 0.0);
}

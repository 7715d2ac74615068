#version 430
layout(local_size_x = 1) in;
uniform mat4 m;
uniform vec4 v4;
uniform vec2 v2;
uniform float f;
uniform int i1;
uniform ivec2 i2;
uniform ivec4 i4;
uniform uint u1;
uniform uvec2 u2;
uniform uvec4 u4;
uniform sampler2D tex;
uniform sampler2D sub_tex;
layout(std140, binding = 3) uniform Block
{
    vec4 block_value;
};
layout(std430, binding = 1) readonly buffer Source
{
    vec4 source_values[];
};
layout(std430, binding = 0) buffer Destination
{
    mat4 out_m;
    vec4 out_v4;
    vec4 out_v2_f;
    ivec4 out_i1_i2;
    ivec4 out_i4;
    uvec4 out_u1_u2;
    uvec4 out_u4;
    vec4 out_tex;
    vec4 out_sub_tex;
    vec4 out_block;
    vec4 out_source;
};
void main()
{
    out_m = m;
    out_v4 = v4;
    out_v2_f = vec4(v2, f, 0.0);
    out_i1_i2 = ivec4(i1, i2, 0);
    out_i4 = i4;
    out_u1_u2 = uvec4(u1, u2, 0u);
    out_u4 = u4;
    out_tex = texelFetch(tex, ivec2(0), 0);
    out_sub_tex = texelFetch(sub_tex, ivec2(0), 0);
    out_block = block_value;
    out_source = source_values[0];
}

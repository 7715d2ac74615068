#version 430
layout(local_size_x = 1) in;
uniform sampler2D first_tex;
uniform sampler2D second_tex;
layout(rgba8) readonly uniform image2D lookup;
layout(std430, binding = 1) readonly buffer Input
{
    vec4 inputs[];
};
layout(std430, binding = 2) buffer Output
{
    vec4 outputs[];
};
void main()
{
    outputs[0] = texelFetch(first_tex, ivec2(0), 0) + texelFetch(second_tex, ivec2(0), 0)
               + imageLoad(lookup, ivec2(0)) + inputs[0];
}

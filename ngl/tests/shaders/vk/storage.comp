#version 450
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0, rgba8) uniform writeonly image2D target_image;
layout(set = 0, binding = 1) readonly buffer input_values
{
    vec4 values[];
} source;
layout(set = 0, binding = 2) buffer output_counts
{
    uint count;
} counts;
void main()
{
    ivec2 at = ivec2(gl_GlobalInvocationID.xy);
    imageStore(target_image, at, source.values[at.x]);
    atomicAdd(counts.count, 1u);
}

// Luminance reduction, pass 1: HDR_DISPATCH_X x HDR_DISPATCH_Y work groups of HDR_WG_SIZE_X x
// HDR_WG_SIZE_Y threads sample input_texture on a regular grid of
// (HDR_SAMPLE_COUNT_X * 128) x (HDR_SAMPLE_COUNT_Y * 64) points, HDR_THREAD_STEP_X/Y pixels apart.
// Work group (gx, gy) covers the block at (gx * HDR_WG_STEP_X, gy * HDR_WG_STEP_Y); its thread
// (tx, ty) takes, for i < HDR_SAMPLE_COUNT_X and j < HDR_SAMPLE_COUNT_Y, the texel under
//   block + (i * HDR_ITERATION_STEP_X, j * HDR_ITERATION_STEP_Y) + ((tx, ty) + 0.5) * thread step.
// Each sample adds log(max(Y, 0) + 0.0001), Y = dot(rgb, (0.2126, 0.7152, 0.0722)); the group's
// sum goes to values[gy * HDR_DISPATCH_X + gx].
uniform sampler2D<float> input_texture;
buffer float values[] { ssbo };
shared float partial_sums[THREAD_COUNT];
numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);

float LogLuminance(float3 color)
{
    return log(max(dot(color, float3(0.2126, 0.7152, 0.0722)), 0.0) + 0.0001);
}

void main()
{
    float2 thread_step = float2(HDR_THREAD_STEP_X, HDR_THREAD_STEP_Y);
    float2 origin = float2(float(gl_WorkGroupID.x) * HDR_WG_STEP_X, float(gl_WorkGroupID.y) * HDR_WG_STEP_Y) +
                    (float2(gl_LocalInvocationID.xy) + 0.5) * thread_step;
    float sum = 0.0;
    for (int j = 0; j < HDR_SAMPLE_COUNT_Y; j++)
    {
        for (int i = 0; i < HDR_SAMPLE_COUNT_X; i++)
        {
            float2 p = origin + float2(float(i) * HDR_ITERATION_STEP_X, float(j) * HDR_ITERATION_STEP_Y);
            sum += LogLuminance(texelFetch(input_texture, int2(p), 0).xyz);
        }
    }

    uint index = gl_LocalInvocationIndex;
    partial_sums[index] = sum;
    workgroupMemoryBarrierShared();
    for (uint stride = uint(THREAD_COUNT) / 2u; stride > 0u; stride = stride / 2u)
    {
        if (index < stride)
            partial_sums[index] = partial_sums[index] + partial_sums[index + stride];
        workgroupMemoryBarrierShared();
    }
    if (index == 0u)
        values[gl_WorkGroupID.y * uint(HDR_DISPATCH_X) + gl_WorkGroupID.x] = partial_sums[0];
}

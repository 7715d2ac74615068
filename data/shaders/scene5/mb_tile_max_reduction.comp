// Motion blur, tile maxima: work group (tx, ty) reduces tile (tx, ty) of K x K pixels of the
// velocity target, sampled at every VELOCITY_DOWNSAMPLE-th pixel (K_PER_DS x K_PER_DS =
// SAMPLE_COUNT samples), to its longest velocity in tile_max_buffer[ty * tiles_x + tx]. Each of
// the WORKGROUP_SIZE_X threads takes PASS_COUNT samples, then the group keeps the longest.
uniform sampler2D<float> gbuffer_velocity_texture;
buffer float2 tile_max_buffer[] { ssbo };
shared float2 longest[WORKGROUP_SIZE_X];
numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);

void main()
{
    uint index = gl_LocalInvocationIndex;
    float2 tile_uv = float2(gl_WorkGroupID.xy * K) * (STEP_UV / float(VELOCITY_DOWNSAMPLE)) + STEP_UV * 0.25;
    float2 result = float2(0.0, 0.0);
    for (uint p = 0u; p < PASS_COUNT; p++)
    {
        uint sample_index = p * WORKGROUP_SIZE_X + index;
        if (sample_index < SAMPLE_COUNT)
        {
            float2 offset = float2(float(sample_index % K_PER_DS), float(sample_index / K_PER_DS));
            float2 uv = tile_uv + offset * STEP_UV;
            result = LongerVelocity(result, textureLod(gbuffer_velocity_texture, uv, 0.0).xy);
        }
    }

    longest[index] = result;
    workgroupMemoryBarrierShared();
    for (uint stride = WORKGROUP_SIZE_X / 2u; stride > 0u; stride = stride / 2u)
    {
        if (index < stride)
            longest[index] = LongerVelocity(longest[index], longest[index + stride]);
        workgroupMemoryBarrierShared();
    }
    if (index == 0u)
    {
        uint tiles_x = GBUFFER_WIDTH / K;
        if (tiles_x == 0u)
            tiles_x = 1u;
        tile_max_buffer[gl_WorkGroupID.y * tiles_x + gl_WorkGroupID.x] = longest[0];
    }
}

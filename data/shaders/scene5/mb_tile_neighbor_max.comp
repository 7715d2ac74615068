// Motion blur, neighbour maxima: thread (x, y) writes the longest of the tile maxima of tile
// (x, y) and its eight neighbours (inside the tile grid) into neighbor_max_texture, encoded for
// the unorm texture against the longest velocity, y of velocity_min_max_scale_factor.
uniform float4 velocity_min_max_scale_factor;
buffer float2 tile_max_buffer[] { ssbo, readonly };
image2D<float> neighbor_max_texture { writeonly, rgba8 };
numthreads(WORKGROUP_SIZE_X, WORKGROUP_SIZE_Y, WORKGROUP_SIZE_Z);

void main()
{
    int x = int(gl_GlobalInvocationID.x);
    int y = int(gl_GlobalInvocationID.y);
    int width = int(NEIGHBOR_MAX_TEX_WIDTH);
    int height = int(NEIGHBOR_MAX_TEX_HEIGHT);
    if (x >= width || y >= height)
        return;
    float2 result = float2(0.0, 0.0);
    int first_x = x > 0 ? x - 1 : 0;
    int last_x = x + 1 < width ? x + 1 : width - 1;
    int first_y = y > 0 ? y - 1 : 0;
    int last_y = y + 1 < height ? y + 1 : height - 1;
    for (int j = first_y; j <= last_y; j++)
    {
        for (int i = first_x; i <= last_x; i++)
            result = LongerVelocity(result, tile_max_buffer[j * width + i]);
    }
    imageStore(neighbor_max_texture, int2(x, y), EncodeTileVelocity(result, velocity_min_max_scale_factor.y));
}

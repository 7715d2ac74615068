// Camera-facing quads (fire and glow meshes). Every vertex of a quad carries the quad's centre
// as in_position and its corner as in_texcoord0_ (0 or 1 per axis); the quad turns about its
// centre to face the camera around the world's up axis, with a half size equal to the scale of
// the mesh's world matrix.
#if defined(TYPE_vertex)
float4 BillboardPosition(float3 centre, float2 corner, float4x4 world, float4x4 view_projection, float3 camera_dir)
{
    float4 middle = world * float4(centre, 1.0);
    float half_size = length(world[0].xyz);
    float3 right = cross(camera_dir, float3(0.0, 1.0, 0.0));
    if (dot(right, right) < 0.000001)
        right = float3(1.0, 0.0, 0.0);
    right = normalize(right);
    float3 up = cross(right, camera_dir);
    float2 offset = (corner * 2.0 - 1.0) * half_size;
    float3 p = middle.xyz / middle.w + right * offset.x + up * offset.y;
    return view_projection * float4(p, 1.0);
}
#endif

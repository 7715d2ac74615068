// Cascaded shadow of the sun: three shadow maps, each with its matrix to (u, v, window depth);
// shadow_frustum_distances holds the view distances at which cascades 0, 1 and 2 end. Beyond
// the last cascade the surface counts as lit.
#if defined(TYPE_fragment)
uniform sampler2DShadow<float> shadow_map0;
uniform sampler2DShadow<float> shadow_map1;
uniform sampler2DShadow<float> shadow_map2;
uniform float4x4 shadow_matrix0;
uniform float4x4 shadow_matrix1;
uniform float4x4 shadow_matrix2;
uniform float4 shadow_frustum_distances;

float3 ShadowCoordinates(float4x4 to_map, float3 world)
{
    float4 p = to_map * float4(world, 1.0);
    float3 q = p.xyz / p.w;
    return float3(q.x, q.y, q.z - 0.0005);
}

float SunShadow(float3 world, float view_distance)
{
    if (view_distance < shadow_frustum_distances.x)
        return texture(shadow_map0, ShadowCoordinates(shadow_matrix0, world));
    if (view_distance < shadow_frustum_distances.y)
        return texture(shadow_map1, ShadowCoordinates(shadow_matrix1, world));
    if (view_distance < shadow_frustum_distances.z)
        return texture(shadow_map2, ShadowCoordinates(shadow_matrix2, world));
    return 1.0;
}
#endif

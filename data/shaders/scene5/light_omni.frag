// Deferred omni light. Attenuation: windowed inverse square,
//   1 / (d^2 + 1) * saturate(1 - (d^2 / r^2)^2)^2, with attenuation_parameters.x = 1 / r^2.
// With HAS_SHADOW the light's cube shadow map holds, per face, the window depth of the cube
// camera's perspective projection (the light's own shadow near and far) around
// shadow_light_pos.xyz. shadow_matrix is that projection with the texture bias, for face 4
// (looking along +z) at the origin: the reference depth of a point is that of the point at the
// distance of the direction's major axis along +z.
in float4 v_clip;
out float4 out_lighting { color(LIGHTING_RT_INDEX) };
uniform float4 view_pos;
uniform float4x4 vp_inv;
uniform float4 light_pos;
uniform float4 light_color;
uniform float4 attenuation_parameters;
#if defined(HAS_SHADOW)
uniform samplerCubeShadow<float> shadow_map;
uniform float4 shadow_light_pos;
uniform float4x4 shadow_matrix;

float CubeShadow(float3 world)
{
    float3 direction = world - shadow_light_pos.xyz;
    float3 a = abs(direction);
    float major = max(max(a.x, a.y), a.z);
    float4 p = shadow_matrix * float4(0.0, 0.0, major, 1.0);
    return texture(shadow_map, float4(direction, p.z / p.w - 0.0005));
}
#endif

float Attenuation(float distance_squared)
{
    float x = distance_squared * attenuation_parameters.x;
    float window = Saturate(1.0 - x * x);
    return window * window / (distance_squared + 1.0);
}

void main()
{
    Surface s = ReadSurface(v_clip.xy / v_clip.w, vp_inv);
    float3 to_light = light_pos.xyz - s.position;
    float distance_squared = dot(to_light, to_light);
    float3 l = to_light / sqrt(max(distance_squared, 0.000001));
    float3 v = normalize(view_pos.xyz - s.position);
    float3 lit = DirectBrdf(s.albedo, s.f0, s.roughness, s.normal, v, l) * light_color.xyz * Attenuation(distance_squared);
#if defined(HAS_SHADOW)
    lit = lit * CubeShadow(s.position);
#endif
    out_lighting = float4(lit, 1.0);
}

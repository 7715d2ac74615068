// Shadow lookup of a light with one 2D shadow map (spot lights and directional box lights).
// shadow_matrix maps a world position to (u, v, window depth) of the shadow map. With
// LINEAR_SHADOW_FILTER 1 the hardware filters each depth comparison bilinearly and four such
// taps one texel apart make a 3 x 3 texel filter; with 0 (24-bit depth cannot be filtered) the
// four comparisons of one gather are weighted bilinearly by hand.
#if defined(TYPE_fragment)
uniform sampler2DShadow<float> shadow_map;
uniform float4x4 shadow_matrix;

float Shadow(float3 world)
{
    float4 p = shadow_matrix * float4(world, 1.0);
    float3 q = p.xyz / p.w;
    float texel = 1.0 / float(SHADOWMAP_SIZE);
    float reference = q.z - 0.0005;
#if LINEAR_SHADOW_FILTER
    float lit = texture(shadow_map, float3(q.x - 0.5 * texel, q.y - 0.5 * texel, reference));
    lit += texture(shadow_map, float3(q.x + 0.5 * texel, q.y - 0.5 * texel, reference));
    lit += texture(shadow_map, float3(q.x - 0.5 * texel, q.y + 0.5 * texel, reference));
    lit += texture(shadow_map, float3(q.x + 0.5 * texel, q.y + 0.5 * texel, reference));
    return lit * 0.25;
#else
    float4 lit = textureGather(shadow_map, q.xy, reference);
    float2 f = fract(q.xy * float(SHADOWMAP_SIZE) - 0.5);
    float bottom = mix(lit.w, lit.z, f.x);
    float top = mix(lit.x, lit.y, f.x);
    return mix(bottom, top, f.y);
#endif
}
#endif

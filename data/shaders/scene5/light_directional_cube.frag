// Deferred directional light limited to its box volume; light_dir is the direction the light
// travels. HAS_SHADOW adds the shadow map of shadow.h.
in float4 v_clip;
out float4 out_lighting { color(LIGHTING_RT_INDEX) };
uniform float4 view_pos;
uniform float4x4 vp_inv;
uniform float4 light_dir;
uniform float4 light_color;

void main()
{
    Surface s = ReadSurface(v_clip.xy / v_clip.w, vp_inv);
    float3 l = -normalize(light_dir.xyz);
    float3 v = normalize(view_pos.xyz - s.position);
    float3 lit = DirectBrdf(s.albedo, s.f0, s.roughness, s.normal, v, l) * light_color.xyz;
#if defined(HAS_SHADOW)
    lit = lit * Shadow(s.position);
#endif
    out_lighting = float4(lit, 1.0);
}

// Deferred spot light: the omni light's attenuation (attenuation_parameters.x = 1 / r^2) times the
// cone, which falls from 1 on the axis to 0 at the half angle: (cos - spot_cos.x) * spot_cos.y,
// with spot_cos = (cos of the half angle, 1 / (1 - that)). The spot opens along the light's -z:
// light_dir holds its +z. HAS_SHADOW adds the shadow map of shadow.h.
in float4 v_clip;
out float4 out_lighting { color(LIGHTING_RT_INDEX) };
uniform float4 view_pos;
uniform float4x4 vp_inv;
uniform float4 light_pos;
uniform float4 light_dir;
uniform float4 light_color;
uniform float4 attenuation_parameters;
uniform float4 spot_cos;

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
    float cone = Saturate((dot(l, normalize(light_dir.xyz)) - spot_cos.x) * spot_cos.y);
    float3 lit = DirectBrdf(s.albedo, s.f0, s.roughness, s.normal, v, l) * light_color.xyz * (Attenuation(distance_squared) * cone);
#if defined(HAS_SHADOW)
    lit = lit * Shadow(s.position);
#endif
    out_lighting = float4(lit, 1.0);
}

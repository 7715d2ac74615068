// Indirect diffuse light of one irradiance probe over its box. The probe's nine spherical-
// harmonics coefficients of radiance (order L00, L1-1, L10, L11, L2-2, L2-1, L20, L21, L22; rgb
// in xyz) come from row envprobe_index of the texture atlas (USE_TEXTURE_SH_ATLAS) or from the
// probe's 144-byte range of the SH buffer, and are turned into irradiance with the cosine-lobe
// convolution. The weight falls from 1 to 0 over the outer quarter of the box (box-local
// coordinates from light_pos, the centre, and envprobe_inv_half_extent); the weighted light goes
// to "lighting" and the weight to "indirect_light_weight" (both additive), and
// normalize_indirect divides where probes overlap.
in float4 v_clip;
out float4 out_lighting { color(LIGHTING_RT_INDEX) };
out float4 out_weight { color(LIGHTING_WEIGHT_RT_INDEX) };
uniform float4x4 vp_inv;
uniform float4 light_pos;
uniform float4 envprobe_inv_half_extent;
uniform float indirect_lighting_factor;
#if defined(USE_TEXTURE_SH_ATLAS)
uniform sampler2D<float> m_envprobe_sh_atlas_texture;
uniform float envprobe_index;

float3 Coefficient(int i)
{
    return texelFetch(m_envprobe_sh_atlas_texture, int2(i, int(envprobe_index)), 0).xyz;
}
#else
buffer float4 m_envprobe_sh_atlas[9];

float3 Coefficient(int i)
{
    return m_envprobe_sh_atlas[i].xyz;
}
#endif

float3 Irradiance(float3 n)
{
    float3 e = Coefficient(0) * 0.886227 - Coefficient(6) * 0.247708;
    e += (Coefficient(3) * n.x + Coefficient(1) * n.y + Coefficient(2) * n.z) * (2.0 * 0.511664);
    e += Coefficient(8) * (0.429043 * (n.x * n.x - n.y * n.y)) + Coefficient(6) * (0.743125 * n.z * n.z);
    e += (Coefficient(4) * (n.x * n.y) + Coefficient(7) * (n.x * n.z) + Coefficient(5) * (n.y * n.z)) * (2.0 * 0.429043);
    return max(e, float3(0.0, 0.0, 0.0));
}

void main()
{
    Surface s = ReadSurface(v_clip.xy / v_clip.w, vp_inv);
    float3 local = abs((s.position - light_pos.xyz) * envprobe_inv_half_extent.xyz);
    float extent = max(max(local.x, local.y), local.z);
    if (extent > 1.0)
        discard;
    float weight = Saturate((1.0 - extent) * 4.0);
    float3 light = s.albedo * Irradiance(s.normal) * (weight * indirect_lighting_factor / kPi);
    out_lighting = float4(light, 1.0);
    out_weight = float4(weight, weight, weight, weight);
}

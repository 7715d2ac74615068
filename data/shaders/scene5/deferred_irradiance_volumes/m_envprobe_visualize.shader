// A probe drawn as a small sphere, shaded with the irradiance of its nine spherical-harmonics
// coefficients in the direction of the sphere's normal: row envprobe_index of the SH atlas
// (USE_TEXTURE_SH_ATLAS) or the probe's 144-byte range of the SH buffer. The vertex stage hands
// the probe's row on, so that only one stage has values outside the samplers and buffers.
#if defined(TYPE_vertex)
in float3 in_position;
in float3 in_normal;
out float3 v_normal;
uniform float4x4 mvp;
#if defined(USE_TEXTURE_SH_ATLAS)
uniform float envprobe_index;
out float v_probe;
#endif

void main()
{
    gl_Position = mvp * float4(in_position, 1.0);
    v_normal = in_normal;
#if defined(USE_TEXTURE_SH_ATLAS)
    v_probe = envprobe_index;
#endif
}
#else
in float3 v_normal;
out float4 out_color { color(0) };
#if defined(USE_TEXTURE_SH_ATLAS)
in float v_probe;
uniform sampler2D<float> m_envprobe_sh_atlas_texture;

float3 Coefficient(int i)
{
    return texelFetch(m_envprobe_sh_atlas_texture, int2(i, int(v_probe + 0.5)), 0).xyz;
}
#else
buffer float4 m_envprobe_sh_atlas[9];

float3 Coefficient(int i)
{
    return m_envprobe_sh_atlas[i].xyz;
}
#endif

void main()
{
    float3 n = normalize(v_normal);
    float3 e = Coefficient(0) * 0.886227 - Coefficient(6) * 0.247708;
    e += (Coefficient(3) * n.x + Coefficient(1) * n.y + Coefficient(2) * n.z) * (2.0 * 0.511664);
    e += Coefficient(8) * (0.429043 * (n.x * n.x - n.y * n.y)) + Coefficient(6) * (0.743125 * n.z * n.z);
    e += (Coefficient(4) * (n.x * n.y) + Coefficient(7) * (n.x * n.z) + Coefficient(5) * (n.y * n.z)) * (2.0 * 0.429043);
    out_color = float4(max(e, float3(0.0, 0.0, 0.0)) / 3.14159265, 1.0);
}
#endif

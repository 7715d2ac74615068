// One probe's 96 x 16 row of the environment atlas: every texel looks up the lightmap at the
// coordinates the UV atlas holds for it; texels that see no GI mesh get the sky colour.
#if defined(TYPE_vertex)
in float2 in_position;

void main()
{
    gl_Position = float4(in_position, 0.0, 1.0);
}
#else
out float4 out_radiance { color(0) };
uniform sampler2D<float> m_direct_lightmap;
uniform sampler2D<float> m_envprobe_indirect_uv_map;
uniform float4 sky_color;

void main()
{
    float4 uv = texelFetch(m_envprobe_indirect_uv_map, int2(gl_FragCoord.xy), 0);
    float3 radiance = sky_color.xyz;
    if (uv.z > 0.5)
        radiance = textureLod(m_direct_lightmap, uv.xy, 0.0).xyz;
    out_radiance = float4(radiance, 1.0);
}
#endif

// The final image: fog (fog.h) on "lighting", bloom added (bloom_parameters.y its intensity;
// four desktop levels, or one mobile level with BLOOM_MOBILE), sharpening, exposure, tone mapping
// (tonemapper.h), gamma (sqrt with GAMMA_CORRECTION_FAST, else 1 / 2.2) and colour correction.
// sharpen_filter = (strength, strength / 4, limit): the colour gains strength x itself less
// strength / 4 x its four neighbours, that gain limited to +-limit per channel.
// color_correction = (saturation, contrast, contrast_center x (1 - contrast)): the displayed
// colour is mixed from its luminance by the saturation, then scaled by the contrast about the
// centre.
// Exposure: EXPOSURE_MANUAL reads the manual pair hdr_exposure = (exposure, 2^exposure); the
// adaptive variant reads the same pair from the first element of the exposure buffer.
// inv_resolution = (1 / width, 1 / height).
in float2 v_uv;
in float2 v_ndc;
out float4 out_color { color(0) };
uniform sampler2D<float> lighting_texture;
uniform sampler2D<float> gbuffer_depth_texture;
uniform float4x4 vp_inv;
uniform float4 view_pos;
uniform float2 inv_resolution;
#if BLOOM_ENABLED
uniform float4 bloom_parameters;
uniform sampler2D<float> bloom_texture0;
#if !BLOOM_MOBILE
uniform sampler2D<float> bloom_texture1;
uniform sampler2D<float> bloom_texture2;
uniform sampler2D<float> bloom_texture3;
#endif
#endif
#if SHARPEN_FILTER
uniform float4 sharpen_filter;
#endif
uniform float4 color_correction;
#if defined(EXPOSURE_MANUAL)
uniform float2 hdr_exposure;

float Exposure()
{
    return hdr_exposure.y;
}
#else
buffer float4 hdr_exposure[] { ssbo, readonly };

float Exposure()
{
    return hdr_exposure[0].y;
}
#endif

float3 SceneColor(float2 uv)
{
    float3 color = textureLod(lighting_texture, uv, 0.0).xyz;
#if BLOOM_ENABLED
#if BLOOM_MOBILE
    float3 bloom = textureLod(bloom_texture0, uv, 0.0).xyz;
#else
    float3 bloom = (textureLod(bloom_texture0, uv, 0.0).xyz + textureLod(bloom_texture1, uv, 0.0).xyz +
                    textureLod(bloom_texture2, uv, 0.0).xyz + textureLod(bloom_texture3, uv, 0.0).xyz) * 0.25;
#endif
    color += bloom * bloom_parameters.y;
#endif
    return color;
}

void main()
{
    float depth = textureLod(gbuffer_depth_texture, v_uv, 0.0).x;
    float3 world = WorldPosition(v_ndc, depth, vp_inv);
    float3 color = SceneColor(v_uv);
#if SHARPEN_FILTER
    float3 neighbours = SceneColor(v_uv + float2(inv_resolution.x, 0.0)) + SceneColor(v_uv - float2(inv_resolution.x, 0.0)) +
                        SceneColor(v_uv + float2(0.0, inv_resolution.y)) + SceneColor(v_uv - float2(0.0, inv_resolution.y));
    float3 gain = color * sharpen_filter.x - neighbours * sharpen_filter.y;
    float3 limit = float3(sharpen_filter.z, sharpen_filter.z, sharpen_filter.z);
    color = max(color + clamp(gain, -limit, limit), float3(0.0, 0.0, 0.0));
#endif
    if (depth < 1.0)
        color = ApplyFog(color, length(world - view_pos.xyz), world.y);
    color = Tonemap(color * Exposure());
#if GAMMA_ENABLED
#if GAMMA_CORRECTION_FAST
    color = float3(sqrt(color.x), sqrt(color.y), sqrt(color.z));
#else
    color = pow(color, float3(0.454545, 0.454545, 0.454545));
#endif
#endif
    float luma = dot(color, float3(0.2126, 0.7152, 0.0722));
    color = mix(float3(luma, luma, luma), color, color_correction.x);
    color = clamp(color * color_correction.y + float3(color_correction.z, color_correction.z, color_correction.z),
                  float3(0.0, 0.0, 0.0), float3(1.0, 1.0, 1.0));
    out_color = float4(color, 1.0);
}

// The bright part of the lit colour image for the bloom, into a half-size target (one bilinear
// read averages the 2 x 2 texels under each target texel). The colour is exposed first
// (EXPOSURE_MANUAL: the manual pair hdr_exposure = (exposure, 2^exposure); otherwise the same
// pair from the first element of the exposure buffer), what lies above the threshold
// bloom_parameters.x is kept and tone mapped (tonemapper.h) into 0..1, and its saturation is
// scaled by color_correction.x.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;
uniform float4 bloom_parameters;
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

float3 BrightPart(float3 color)
{
    float3 exposed = color * Exposure();
    float3 bright = Tonemap(max(exposed - bloom_parameters.x, float3(0.0, 0.0, 0.0)));
    float luma = dot(bright, float3(0.2126, 0.7152, 0.0722));
    return max(mix(float3(luma, luma, luma), bright, color_correction.x), float3(0.0, 0.0, 0.0));
}

void main()
{
    out_color = float4(BrightPart(textureLod(input_texture, v_uv, 0.0).xyz), 1.0);
}

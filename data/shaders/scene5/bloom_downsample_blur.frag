// Ring-kernel downsampling blur of the compact bloom: KS taps of equal weight GAUSS_WEIGHT, the
// centre and a ring (PACKED_GAUSS_OFFSETS, in texels of the input), read from mip level
// gauss_lod_level. inv_resolution = half the texel size of the target, the texel of the input.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> texture_unit0;
uniform float2 inv_resolution;
uniform uint gauss_lod_level;

const float2 kTaps[KS] = {PACKED_GAUSS_OFFSETS};

void main()
{
    float lod = float(gauss_lod_level);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < KS; i++)
        sum += textureLod(texture_unit0, v_uv + kTaps[i] * inv_resolution, lod);
    out_color = sum * float(GAUSS_WEIGHT);
}

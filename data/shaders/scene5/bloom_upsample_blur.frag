// Ring-kernel upsampling blur of the compact bloom: 2 KS taps of equal weight GAUSS_WEIGHT
// (PACKED_GAUSS_OFFSETS, in texels of the lower-resolution input): the first KS, a centre and a
// small ring, read texture_unit0 (the lower resolution), the other KS, a centre and a wider
// ring, read input_texture (the target's resolution).
// inv_resolution = (w / 2, w / 2, 2 / w, 2 / w) for the target width w.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> texture_unit0;
uniform sampler2D<float> input_texture;
uniform float4 inv_resolution;
uniform uint gauss_lod_level;

const float2 kTaps[2 * KS] = {PACKED_GAUSS_OFFSETS};

void main()
{
    float lod = float(gauss_lod_level);
    float4 sum = float4(0.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < KS; i++)
        sum += textureLod(texture_unit0, v_uv + kTaps[i] * inv_resolution.zw, lod);
    for (int i = 0; i < KS; i++)
        sum += textureLod(input_texture, v_uv + kTaps[KS + i] * inv_resolution.zw, lod);
    out_color = sum * float(GAUSS_WEIGHT);
}

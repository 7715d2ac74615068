// One level of the half-resolution depth chain. With LINEARIZE_DEPTH 1 it reads the window
// depth of the G-buffer and writes view distance; with 0 it reads the previous level (already
// linear). Each output texel keeps the nearest of the four input texels it covers, so thin
// foreground objects survive the reduction.
in float2 v_uv;
out float4 out_depth { color(0) };
uniform sampler2D<float> input_texture_lod;
uniform float2 tap_offsets;
uniform float lod_level;
#if LINEARIZE_DEPTH
uniform float4 depth_parameters;
#endif

float Tap(float2 uv)
{
    float value = textureLod(input_texture_lod, uv, lod_level).x;
#if LINEARIZE_DEPTH
    value = LinearDepth(value, depth_parameters);
#endif
    return value;
}

void main()
{
    float2 half_tap = tap_offsets * 0.5;
    float a = Tap(v_uv + float2(-half_tap.x, -half_tap.y));
    float b = Tap(v_uv + float2(half_tap.x, -half_tap.y));
    float c = Tap(v_uv + float2(-half_tap.x, half_tap.y));
    float d = Tap(v_uv + float2(half_tap.x, half_tap.y));
    float nearest = min(min(a, b), min(c, d));
    out_depth = float4(nearest, nearest, nearest, nearest);
}

// Test patterns over a SIZE_X x SIZE_Y target. PATTERN 0: the texels DOT_X0..DOT_X1 by
// DOT_Y0..DOT_Y1 hold VALUE, the others 0. PATTERN 1: a gradient with a checker in blue.
in float2 v_uv;
out float4 out_color { color(0) };

void main()
{
    float2 texel = floor(v_uv * float2(SIZE_X, SIZE_Y));
#if PATTERN == 0
    out_color = float4(0.0, 0.0, 0.0, 1.0);
    if (texel.x >= DOT_X0 && texel.x <= DOT_X1 && texel.y >= DOT_Y0 && texel.y <= DOT_Y1)
        out_color = float4(VALUE, VALUE, VALUE, 1.0);
#else
    out_color = float4(texel.x / SIZE_X, texel.y / SIZE_Y, fract((texel.x + texel.y) * 0.5), 1.0);
#endif
}

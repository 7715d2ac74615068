// Shadow casters: depth only. ALPHA_TEST drops the fragments whose colour-texture alpha is below
// alpha_test_threshold.
#if defined(ALPHA_TEST)
in float2 v_uv;
uniform sampler2D<float> color_texture;
uniform float alpha_test_threshold;
#endif

void main()
{
#if defined(ALPHA_TEST)
    if (texture(color_texture, v_uv).w < alpha_test_threshold)
        discard;
#endif
}

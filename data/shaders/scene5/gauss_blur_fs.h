// One axis of the separable Gaussian blur over a single-level texture. UNROLLED_BLUR is the
// kernel as straight-line code: "s += w * INPUT_MASK(texture(texture_unit0, texcoord + o));"
// per linearly sampled pair of taps, offsets already in texture-coordinate units. BLUR_TYPE is
// the accumulated type, PREC_TYPE its precision, INPUT_MASK(V) selects the blurred channels.
#if defined(TYPE_fragment)
uniform sampler2D<PREC_TYPE> texture_unit0;

BLUR_TYPE GaussBlur(float2 texcoord)
{
    BLUR_TYPE s = BLUR_TYPE(0.0);
    UNROLLED_BLUR
    return s;
}
#endif

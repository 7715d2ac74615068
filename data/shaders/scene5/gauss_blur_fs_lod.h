// One axis of the separable Gaussian blur over one mip level (gauss_lod_level) of the input.
// UNROLLED_BLUR is the kernel as straight-line code: "color += w * textureLod(texture_unit0,
// texcoord + o * inv_resolution, level).INPUT_SWIZZLE;" per linearly sampled pair of taps, the
// offsets in texels of the level, inv_resolution = (1 / level width, 1 / level height).
// INPUT_SWIZZLE names the blurred channels, BLUR_TYPE their type, PREC_TYPE its precision.
#if defined(TYPE_fragment)
uniform sampler2D<PREC_TYPE> texture_unit0;
uniform float2 inv_resolution;
uniform uint gauss_lod_level;

BLUR_TYPE GaussBlur(float2 texcoord)
{
    BLUR_TYPE color = BLUR_TYPE(0.0);
    UNROLLED_BLUR
    return color;
}
#endif

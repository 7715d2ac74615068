// Writes one axis of the separable Gaussian blur (gauss_blur_fs.h or gauss_blur_fs_lod.h) into
// a target of type TEXTURE_TYPE; OUTPUT_MASK(V) names the channels the blur fills, the others
// are written as 1.
in float2 v_uv;
out TEXTURE_TYPE out_color { color(0) };

void main()
{
    out_color = TEXTURE_TYPE(1.0);
    OUTPUT_MASK(out_color) = GaussBlur(v_uv);
}

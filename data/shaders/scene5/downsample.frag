// One step of the downsample chain: the target is half the size of input_texture, so one
// bilinear read at the centre of each target texel averages the 2 x 2 input texels it covers.
// LOD_MODE 1 reads mip level lod_level of the input; 0 its only level.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;
#if LOD_MODE
uniform float lod_level;
#endif

void main()
{
#if LOD_MODE
    out_color = textureLod(input_texture, v_uv, lod_level);
#else
    out_color = textureLod(input_texture, v_uv, 0.0);
#endif
}

// The sky texture in the environment's encoding (SKY_FORMAT_*), written into "lighting".
in float2 v_uv;
out float4 out_lighting { color(0) };
uniform sampler2D<float> color_texture;

void main()
{
    out_lighting = float4(DecodeSky(texture(color_texture, v_uv)), 1.0);
}

// Copies input_texture into a target of the same size (reads at texel centres).
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;

void main()
{
    out_color = textureLod(input_texture, v_uv, 0.0);
}

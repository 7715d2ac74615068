// Copies level LEVEL of input_texture into a target of that level's size (reads at texel
// centres).
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> input_texture;

void main()
{
    out_color = textureLod(input_texture, v_uv, LEVEL);
}

// Glow: the colour texture times emissive_intensity, premultiplied by its alpha.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> color_texture;
uniform float emissive_intensity;

void main()
{
    float4 glow = texture(color_texture, v_uv);
    out_color = float4(glow.xyz * (glow.w * emissive_intensity), glow.w);
}

// Fire: the colour texture scrolled upwards with fire_time and shaped by a second, slower
// sample; emissive_intensity scales it. Premultiplied output for additive-style blending.
in float2 v_uv;
out float4 out_color { color(0) };
uniform sampler2D<float> color_texture;
uniform float fire_time;
uniform float emissive_intensity;

void main()
{
    float4 flame = texture(color_texture, float2(v_uv.x, fract(v_uv.y + fire_time)));
    float4 shape = texture(color_texture, float2(v_uv.x, fract(v_uv.y * 0.5 + fire_time * 0.37)));
    float alpha = Saturate(flame.w * shape.w * 2.0);
    out_color = float4(flame.xyz * (alpha * emissive_intensity), alpha);
}

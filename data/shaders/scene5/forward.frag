// Forward shading without light lists: the colour texture lit by a hemisphere ambient between
// ground_color and sky_color, with the texture's alpha (premultiplied).
in float2 v_uv;
in float3 v_normal;
out float4 out_color { color(0) };
uniform sampler2D<float> color_texture;
uniform float4 sky_color;
uniform float4 ground_color;

void main()
{
    float4 albedo = texture(color_texture, v_uv);
    float up = normalize(v_normal).y * 0.5 + 0.5;
    float3 ambient = mix(ground_color.xyz, sky_color.xyz, up);
    out_color = float4(albedo.xyz * ambient * albedo.w, albedo.w);
}

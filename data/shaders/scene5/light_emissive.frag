// Adds the material's emissive texture, scaled by the mesh's emissive intensity, to "lighting".
in float2 v_uv;
out float4 out_lighting { color(0) };
uniform sampler2D<float> emissive_texture;
uniform float emissive_intensity;

void main()
{
    float3 emissive = texture(emissive_texture, v_uv).xyz * emissive_intensity;
    out_lighting = float4(emissive, 1.0);
}

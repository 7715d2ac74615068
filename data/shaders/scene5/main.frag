// G-buffer pass of the opaque materials (layout in common.h). color_texture gives the albedo
// (alpha for ALPHA_TEST), specular_texture the specular colour and glossiness, normal_texture a
// tangent-space normal (NORMAL_MAPPING_ENABLED). IS_TWO_SIDED turns the normal of back faces.
in float2 v_uv;
in float3 v_normal;
in float3 v_tangent;
out float4 out_color { color(0) };
out float4 out_normal { color(1) };
out float4 out_specular { color(2) };
out float4 out_velocity { color(3) };
uniform sampler2D<float> color_texture;
uniform sampler2D<float> specular_texture;
#if NORMAL_MAPPING_ENABLED
uniform sampler2D<float> normal_texture;
#endif
#if defined(ALPHA_TEST)
uniform float alpha_test_threshold;
#endif

void main()
{
    float4 albedo = texture(color_texture, v_uv);
#if defined(ALPHA_TEST)
    if (albedo.w < alpha_test_threshold)
        discard;
#endif
    float3 normal = normalize(v_normal);
#if defined(IS_TWO_SIDED)
    if (!gl_FrontFacing)
        normal = -normal;
#endif
#if NORMAL_MAPPING_ENABLED
    float3 tangent = normalize(v_tangent - normal * dot(normal, v_tangent));
    float3 bitangent = cross(normal, tangent);
    float3 mapped = DecodeNormal(texture(normal_texture, v_uv).xyz);
    normal = normalize(tangent * mapped.x + bitangent * mapped.y + normal * mapped.z);
#endif
    out_color = float4(albedo.xyz, 1.0);
    out_normal = float4(EncodeNormal(normal), 1.0);
    out_specular = texture(specular_texture, v_uv);
    out_velocity = float4(Velocity(), 0.0, 0.0);
}

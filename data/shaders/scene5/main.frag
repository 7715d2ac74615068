// G-buffer pass of the opaque materials (layout in common.h). color_texture gives the albedo
// (alpha for ALPHA_TEST), specular_texture the specular colour and glossiness, normal_texture a
// tangent-space normal (NORMAL_MAPPING_ENABLED). IS_TWO_SIDED turns the normal of back faces.
// Debug colouring: the wireframe draw (debug_wireframe_mode 1) is white; COLORIZE_LOD_LEVELS
// tints level 0 green, 1 yellow and 2 red; COLORIZE_SHADOW_CASTERS blends in the mesh's
// shadow-caster colour (debug_frusum_ids.xyz) half and half.
in float2 v_uv;
in float3 v_normal;
#if NORMAL_MAPPING_ENABLED
in float3 v_tangent;
#endif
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
#if WIREFRAME
uniform float debug_wireframe_mode;
#endif
#if COLORIZE_LOD_LEVELS
uniform float debug_mesh_lod_index;
#endif
#if COLORIZE_SHADOW_CASTERS
uniform float4 debug_frusum_ids;
#endif

float3 DebugColor(float3 albedo)
{
    float3 color = albedo;
#if COLORIZE_LOD_LEVELS
    float3 tint = float3(0.2, 1.0, 0.2);
    if (debug_mesh_lod_index > 1.5)
        tint = float3(1.0, 0.2, 0.2);
    else if (debug_mesh_lod_index > 0.5)
        tint = float3(1.0, 1.0, 0.2);
    color = color * tint;
#endif
#if COLORIZE_SHADOW_CASTERS
    color = mix(color, debug_frusum_ids.xyz, 0.5);
#endif
#if WIREFRAME
    if (debug_wireframe_mode > 0.5)
        color = float3(1.0, 1.0, 1.0);
#endif
    return color;
}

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
    out_color = float4(DebugColor(albedo.xyz), 1.0);
    out_normal = float4(EncodeNormal(normal), 1.0);
    out_specular = texture(specular_texture, v_uv);
    out_velocity = float4(Velocity(), 0.0, 0.0);
}

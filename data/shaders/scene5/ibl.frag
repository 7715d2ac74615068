// Image-based lighting from the environment cube map: diffuse from its most blurred level,
// reflection from the level of the surface's roughness, scaled by the split-sum BRDF table
// (environment_brdf: x scale and y bias of F0, indexed by N.V and roughness). The ambient
// occlusion of "ssao" darkens the diffuse part; with HAS_SHADOW (shadows on) it darkens the
// reflection as well.
in float2 v_ndc;
out float4 out_lighting { color(LIGHTING_RT_INDEX) };
uniform float4 view_pos;
uniform float4x4 vp_inv;
uniform samplerCube<float> envmap0;
uniform sampler2D<float> environment_brdf;
uniform sampler2D<float> ssao_texture;
uniform float ibl_diffuse_intensity;
uniform float ibl_reflection_intensity;

void main()
{
    Surface s = ReadSurface(v_ndc, vp_inv);
    if (s.depth >= 1.0)
        discard;
    float3 v = normalize(view_pos.xyz - s.position);
    float3 r = reflect(-v, s.normal);
    float top_level = float(MAX_LOD_LEVEL - 1);
    float3 irradiance = DecodeSky(textureLod(envmap0, s.normal, top_level));
    float3 radiance = DecodeSky(textureLod(envmap0, r, s.roughness * top_level));
    float2 brdf = textureLod(environment_brdf, float2(Saturate(dot(s.normal, v)), s.roughness), 0.0).xy;
    float occlusion = textureLod(ssao_texture, ScreenUv(v_ndc), 0.0).x;
    float3 diffuse = s.albedo * irradiance * (ibl_diffuse_intensity * occlusion);
    float3 reflection = radiance * (s.f0 * brdf.x + brdf.y) * ibl_reflection_intensity;
#if defined(HAS_SHADOW)
    reflection = reflection * occlusion;
#endif
    out_lighting = float4(diffuse + reflection, 1.0);
}

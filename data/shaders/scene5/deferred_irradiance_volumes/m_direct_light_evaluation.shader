// Direct light of one light on the GI meshes, drawn in lightmap space: each triangle lands where
// its lightmap coordinates (texture set 0) put it in the 1024 x 1024 lightmap, and the job adds
// the lights up. SHADER_CODE 1: directional light along light_dir; 0: omni light at light_pos
// with the windowed inverse-square attenuation of the deferred omni light. HAS_SHADOW: the
// light's 2D shadow map (directional) or cube shadow map (omni) darkens what it does not see.
// The vertex stage reads every value uniform and hands the light on, so that only one stage
// has values outside the samplers.
#if defined(TYPE_vertex)
in float3 in_position;
in float2 in_texcoord0_;
in float3 in_normal;
out float3 v_normal;
#if SHADER_CODE == 0
out float3 v_world;
#endif
out float4 v_light_color;
out float4 v_light;
uniform float4x4 model;
uniform float4 light_color;
#if SHADER_CODE == 1
uniform float4 light_dir;
#else
uniform float4 light_pos;
uniform float4 attenuation_parameters;
#endif
#if defined(HAS_SHADOW) && SHADER_CODE == 1
uniform float4x4 shadow_matrix;
out float4 v_shadow;
#elif defined(HAS_SHADOW)
uniform float4 shadow_light_pos;
uniform float4x4 shadow_matrix;
out float4 v_shadow;
out float4 v_shadow_depth;
#endif

void main()
{
    float4 world = model * float4(in_position, 1.0);
#if SHADER_CODE == 0
    v_world = world.xyz;
#endif
    v_normal = (model * float4(in_normal, 0.0)).xyz;
    v_light_color = light_color;
#if SHADER_CODE == 1
    v_light = float4(-normalize(light_dir.xyz), 0.0);
#else
    v_light = float4(light_pos.xyz, attenuation_parameters.x);
#endif
#if defined(HAS_SHADOW) && SHADER_CODE == 1
    v_shadow = shadow_matrix * world;
#elif defined(HAS_SHADOW)
    v_shadow = shadow_light_pos;
    // The cube projection's clip z and w at +z distance d are a d + b and c d + e (face 4 at the
    // origin, with the texture bias: the shadow matrix); two points give the four numbers.
    float4 one = shadow_matrix * float4(0.0, 0.0, 1.0, 1.0);
    float4 two = shadow_matrix * float4(0.0, 0.0, 2.0, 1.0);
    v_shadow_depth = float4(two.z - one.z, 2.0 * one.z - two.z, two.w - one.w, 2.0 * one.w - two.w);
#endif
    // Every back end stores NDC y -1 in texel row 0, where texture coordinate v 0 reads.
    gl_Position = float4(in_texcoord0_ * 2.0 - 1.0, 0.5, 1.0);
}
#else
in float3 v_normal;
#if SHADER_CODE == 0
in float3 v_world;
#endif
in float4 v_light_color;
in float4 v_light;
out float4 out_light { color(0) };
#if defined(HAS_SHADOW) && SHADER_CODE == 1
in float4 v_shadow;
uniform sampler2DShadow<float> shadow_map;

// Outside the map's box (a box light lights the whole lightmap) nothing is in the map's shadow:
// drivers differ in what a depth comparison beyond the map's edges or depth range returns.
float Visibility()
{
    float3 q = v_shadow.xyz / v_shadow.w;
    if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0 || q.z < 0.0 || q.z > 1.0)
        return 1.0;
    return texture(shadow_map, float3(q.xy, q.z - 0.0005));
}
#elif defined(HAS_SHADOW)
in float4 v_shadow;
in float4 v_shadow_depth;
uniform samplerCubeShadow<float> shadow_map;

// v_shadow: the cube camera's position; v_shadow_depth: its window depth at a distance along
// the major axis, (a d + b) / (c d + e), whatever the light's shadow near and far.
float Visibility()
{
    float3 direction = v_world - v_shadow.xyz;
    float3 a = abs(direction);
    float major = max(max(a.x, a.y), a.z);
    float reference = (v_shadow_depth.x * major + v_shadow_depth.y) / (v_shadow_depth.z * major + v_shadow_depth.w);
    return texture(shadow_map, float4(direction, reference - 0.0005));
}
#else
float Visibility()
{
    return 1.0;
}
#endif

void main()
{
    float3 n = normalize(v_normal);
#if SHADER_CODE == 1
    float3 l = v_light.xyz;
    float attenuation = 1.0;
#else
    float3 to_light = v_light.xyz - v_world;
    float distance_squared = dot(to_light, to_light);
    float3 l = to_light / sqrt(max(distance_squared, 0.000001));
    float x = distance_squared * v_light.w;
    float window = Saturate(1.0 - x * x);
    float attenuation = window * window / (distance_squared + 1.0);
#endif
    float lit = Saturate(dot(n, l)) * attenuation * Visibility();
    out_light = float4(v_light_color.xyz * lit, 1.0);
}
#endif

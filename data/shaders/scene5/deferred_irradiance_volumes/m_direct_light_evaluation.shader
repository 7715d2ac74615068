// Direct light of one light on the GI meshes, drawn in lightmap space: each triangle lands where
// its lightmap coordinates (texture set 0) put it in the 1024 x 1024 lightmap, and the job adds
// the lights up. SHADER_CODE 1: directional light along light_dir; 0: omni light at light_pos
// with the windowed inverse-square attenuation of the deferred omni light. HAS_SHADOW: the
// light's 2D shadow map (directional) or cube shadow map (omni) darkens what it does not see.
#if defined(TYPE_vertex)
in float3 in_position;
in float2 in_texcoord0_;
in float3 in_normal;
out float3 v_world;
out float3 v_normal;
uniform float4x4 model;

void main()
{
    float4 world = model * float4(in_position, 1.0);
    v_world = world.xyz;
    v_normal = (model * float4(in_normal, 0.0)).xyz;
#if defined(NGL_ORIGIN_LOWER_LEFT)
    float y = in_texcoord0_.y * 2.0 - 1.0;
#else
    float y = 1.0 - in_texcoord0_.y * 2.0;
#endif
    gl_Position = float4(in_texcoord0_.x * 2.0 - 1.0, y, 0.5, 1.0);
}
#else
in float3 v_world;
in float3 v_normal;
out float4 out_light { color(0) };
uniform float4 light_color;
#if SHADER_CODE == 1
uniform float4 light_dir;
#else
uniform float4 light_pos;
uniform float4 attenuation_parameters;
#endif
#if defined(HAS_SHADOW) && SHADER_CODE == 1
uniform sampler2DShadow<float> shadow_map;
uniform float4x4 shadow_matrix;

float Visibility(float3 world)
{
    float4 p = shadow_matrix * float4(world, 1.0);
    float3 q = p.xyz / p.w;
    return texture(shadow_map, float3(q.xy, q.z - 0.0005));
}
#elif defined(HAS_SHADOW)
uniform samplerCubeShadow<float> shadow_map;
uniform float4 shadow_light_pos;

float Visibility(float3 world)
{
    float3 direction = world - shadow_light_pos.xyz;
    float3 a = abs(direction);
    float major = max(max(a.x, a.y), a.z);
    float far = shadow_light_pos.w;
    float near = far * 0.01;
    float reference = far / (far - near) + near * far / ((near - far) * major);
    return texture(shadow_map, float4(direction, reference - 0.0005));
}
#else
float Visibility(float3 world)
{
    return 1.0;
}
#endif

void main()
{
    float3 n = normalize(v_normal);
#if SHADER_CODE == 1
    float3 l = -normalize(light_dir.xyz);
    float attenuation = 1.0;
#else
    float3 to_light = light_pos.xyz - v_world;
    float distance_squared = dot(to_light, to_light);
    float3 l = to_light / sqrt(max(distance_squared, 0.000001));
    float x = distance_squared * attenuation_parameters.x;
    float window = Saturate(1.0 - x * x);
    float attenuation = window * window / (distance_squared + 1.0);
#endif
    float lit = Saturate(dot(n, l)) * attenuation * Visibility(v_world);
    out_light = float4(light_color.xyz * lit, 1.0);
}
#endif

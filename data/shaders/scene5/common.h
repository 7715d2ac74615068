// Shared helpers of every scene shader (put in front of every stage by the factory).
//
// G-buffer layout (main subpass outputs, read back by the lighting subpasses):
//   color(0) gbuffer_color    rgb albedo, a unused (1)
//   color(1) gbuffer_normal   rgb world-space normal * 0.5 + 0.5, a unused (1)
//   color(2) gbuffer_specular rgb specular reflectance (F0), a glossiness (1 - roughness)
//   color(3) gbuffer_velocity xy screen-space motion in NDC units (current - previous) * 0.5
//   depth    gbuffer_depth    window depth
// depth_parameters = (far / (far - near), near * far / (near - far), near, far); the window
// depth d of a point at view distance z is x + y / z, for both depth ranges.

const float kPi = 3.14159265;

float3 EncodeNormal(float3 n)
{
    return n * 0.5 + 0.5;
}

float3 DecodeNormal(float3 texel)
{
    return normalize(texel * 2.0 - 1.0);
}

// View distance of a window depth.
float LinearDepth(float depth, float4 parameters)
{
    return parameters.y / (depth - parameters.x);
}

// NDC depth of a window depth.
float NdcDepth(float depth)
{
#if defined(NGL_NEGATIVE_ONE_TO_ONE)
    return depth * 2.0 - 1.0;
#else
    return depth;
#endif
}

// World position of an NDC position (x, y) and a window depth.
float3 WorldPosition(float2 ndc, float depth, float4x4 inverse_view_projection)
{
    float4 p = inverse_view_projection * float4(ndc, NdcDepth(depth), 1.0);
    return p.xyz / p.w;
}

float Saturate(float x)
{
    return clamp(x, 0.0, 1.0);
}

// Cook-Torrance specular with the GGX distribution, the Schlick-Smith visibility term and the
// Schlick Fresnel term, plus a Lambert diffuse term; both already multiplied by N.L.
float3 DirectBrdf(float3 albedo, float3 f0, float roughness, float3 n, float3 v, float3 l)
{
    float n_dot_l = Saturate(dot(n, l));
    float3 h = normalize(v + l);
    float n_dot_v = max(dot(n, v), 0.001);
    float n_dot_h = Saturate(dot(n, h));
    float v_dot_h = Saturate(dot(v, h));
    float a = max(roughness * roughness, 0.002);
    float a2 = a * a;
    float d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
    float distribution = a2 / (kPi * d * d);
    float k = a * 0.5;
    float visibility = 0.25 / ((n_dot_l * (1.0 - k) + k) * (n_dot_v * (1.0 - k) + k));
    float3 fresnel = f0 + (float3(1.0, 1.0, 1.0) - f0) * pow(1.0 - v_dot_h, 5.0);
    float3 diffuse = albedo * (float3(1.0, 1.0, 1.0) - f0) / kPi;
    return (diffuse + fresnel * (distribution * visibility)) * n_dot_l;
}

// Texture coordinates of an NDC position in a full-size target.
float2 ScreenUv(float2 ndc)
{
#if defined(NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP)
    return float2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
#else
    return ndc * 0.5 + 0.5;
#endif
}

// Decodes a texel of the sky and of the IBL cube map in the environment's encoding; RGBM
// keeps a range of 8.
float3 DecodeSky(float4 texel)
{
#if defined(SKY_FORMAT_RGBM)
    return texel.xyz * (texel.w * 8.0);
#elif defined(SKY_FORMAT_RGBE)
    return texel.xyz * exp2(texel.w * 255.0 - 128.0);
#else
    return texel.xyz;
#endif
}

#if defined(TYPE_fragment) && defined(JOB_ATTACHMENT4)
// The G-buffer as the lighting subpasses read it, at the fragment's own pixel.
uniform subpassInput<float> gbuffer_color_texture { color(JOB_ATTACHMENT0) };
uniform subpassInput<float> gbuffer_normal_texture { color(JOB_ATTACHMENT1) };
uniform subpassInput<float> gbuffer_specular_texture { color(JOB_ATTACHMENT2) };
uniform subpassInput<float> gbuffer_depth_texture { color(JOB_ATTACHMENT4) };

struct Surface
{
    float3 position;
    float3 normal;
    float3 albedo;
    float3 f0;
    float roughness;
    float depth;
};

// The surface under the fragment; ndc is the fragment's NDC position.
Surface ReadSurface(float2 ndc, float4x4 inverse_view_projection)
{
    Surface s;
    float4 specular = subpassLoad(gbuffer_specular_texture);
    s.depth = subpassLoad(gbuffer_depth_texture).x;
    s.position = WorldPosition(ndc, s.depth, inverse_view_projection);
    s.normal = DecodeNormal(subpassLoad(gbuffer_normal_texture).xyz);
    s.albedo = subpassLoad(gbuffer_color_texture).xyz;
    s.f0 = specular.xyz;
    s.roughness = 1.0 - specular.w;
    return s;
}
#endif

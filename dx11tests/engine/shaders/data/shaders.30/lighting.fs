// One light of the deferred 3.0 frame, added into the lighting target: diffuse light in rgb and
// specular light in a, from the G-buffer (slots 0 to 3) and its depth (slot 4). POINT_LIGHT and
// SPOT_LIGHT select the falloff, otherwise the light is the scene's directional light;
// SHADOW_MAP darkens by shadow map 0 (slot 10); SPECIAL_DIFFUSE_CLAMP wraps the diffuse term.

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D surfaceColor : register(t0);
Texture2D surfaceNormal : register(t1);
Texture2D depthBuffer : register(t4);
Texture2D shadowMap : register(t10);

struct PixelIn {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

float4 main(PixelIn input) : SV_Target {
    const int3 texel = int3(input.position.xy, 0);
    const float depth = depthBuffer.Load(texel).r;
    const float viewDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    const float3 surfacePoint = input.viewRay * (viewDepth / max(abs(input.viewRay.z), 1e-6));
    const float4 normalSample = surfaceNormal.Load(texel);
    const float3 normal = normalize(normalSample.xyz * 2.0 - 1.0);

#if defined(POINT_LIGHT) || defined(SPOT_LIGHT)
    const float3 toLight = input.lightOrigin - surfacePoint;
    const float3 direction = normalize(toLight);
    // 1 at the light, 0 at its radius (131.w = -1 / radius^2).
    float attenuation = saturate(1.0 + dot(toLight, toLight) * focusAlphaBlur.w);
#else
    const float3 direction = normalize(mul(modelView, float4(lightDirection.xyz, 0.0)).xyz);
    float attenuation = 1.0;
#endif
#ifdef SPOT_LIGHT
    const float cone = dot(-direction, input.lightAxis);
    attenuation *= saturate((cone - spotValues.x) * spotValues.y);
#endif
#ifdef SHADOW_MAP
    const float4 world = mul(model, mul(inverseModelView, float4(surfacePoint, 1.0)));
    const float4 shadowCoord = mul(shadowMatrix0, world);
    attenuation *= shadowMap.SampleCmpLevelZero(shadowCompare, shadowCoord.xy / shadowCoord.w, shadowCoord.z / shadowCoord.w);
#endif
#ifdef SPECIAL_DIFFUSE_CLAMP
    const float diffuse = saturate(dot(normal, direction) * 0.5 + 0.5);
#else
    const float diffuse = saturate(dot(normal, direction));
#endif
    const float3 halfway = normalize(direction - normalize(surfacePoint));
    const float exponent = max(normalSample.a * 128.0, 1.0);
    const float specular = pow(saturate(dot(normal, halfway)), exponent) * surfaceColor.Load(texel).a;
    const float3 color = lightIntensity.rgb * attenuation;
    return float4(color * diffuse, dot(color, float3(0.3, 0.59, 0.11)) * specular);
}

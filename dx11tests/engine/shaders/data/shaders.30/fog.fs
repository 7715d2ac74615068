// A light shaft seen from outside the cone: the spot texture (slot 0) projected from the light,
// fading with distance from it and where the cone meets the scene's depth (slot 1), with a slow
// drift of the dust over time.

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D spotTexture : register(t0);
Texture2D depthBuffer : register(t1);

struct PixelIn {
    float4 position : SV_Position;
    float4 projected : TEXCOORD0;
    float3 viewPosition : TEXCOORD1;
    float3 worldPosition : TEXCOORD2;
};

static const float kDensity = 0.15;

float4 main(PixelIn input) : SV_Target {
    const float depth = depthBuffer.Load(int3(input.position.xy, 0)).r;
    const float sceneDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    const float thickness = saturate((sceneDepth - abs(input.viewPosition.z)) * 0.5);
    const float2 coord = input.projected.xy / max(input.projected.w, 1e-6);
    const float3 spot = spotTexture.Sample(trilinearClamp, coord + timeFogDiffuseSpecular.x * float2(0.3, 0.1)).rgb;
    const float3 toLight = lightPosition.xyz - input.worldPosition;
    const float falloff = saturate(1.0 + dot(toLight, toLight) * focusAlphaBlur.w);
    return float4(spot * lightIntensity.rgb, kDensity * thickness * falloff);
}

// A light shaft with the camera inside the cone: as the shaft seen from outside, but the scattering
// runs from the eye to the scene's depth (slot 1), since the near side of the cone is behind the
// camera.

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
    const float thickness = saturate(min(sceneDepth, abs(input.viewPosition.z)) * 0.1);
    const float2 coord = input.projected.xy / max(input.projected.w, 1e-6);
    const float3 spot = spotTexture.Sample(trilinearClamp, coord + timeFogDiffuseSpecular.x * float2(0.3, 0.1)).rgb;
    const float3 toLight = lightPosition.xyz - eyePosition.xyz;
    const float falloff = saturate(1.0 + dot(toLight, toLight) * focusAlphaBlur.w);
    return float4(spot * lightIntensity.rgb, kDensity * thickness * falloff);
}

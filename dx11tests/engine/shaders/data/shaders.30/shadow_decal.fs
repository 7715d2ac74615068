// The shadow decal of the deferred 3.0 frame, multiplied into the composite: 1 where the point
// behind the pixel (depth at slot 0) is lit in shadow map 0 (slot 1), darker where it is not.

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D depthBuffer : register(t0);
Texture2D shadowMap : register(t1);

struct PixelIn {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

static const float kShadowDarkness = 0.5;

float4 main(PixelIn input) : SV_Target {
    const float depth = depthBuffer.Load(int3(input.position.xy, 0)).r;
    const float viewDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    const float3 surfacePoint = input.viewRay * (viewDepth / max(abs(input.viewRay.z), 1e-6));
    const float4 world = mul(model, mul(inverseModelView, float4(surfacePoint, 1.0)));
    const float4 shadowCoord = mul(shadowMatrix0, world);
    const float litFraction = shadowMap.SampleCmpLevelZero(shadowCompare, shadowCoord.xy / shadowCoord.w, shadowCoord.z / shadowCoord.w);
    return float4(lerp(kShadowDarkness, 1.0, litFraction).xxx, 1.0);
}

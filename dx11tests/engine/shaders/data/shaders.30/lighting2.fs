// The second lighting pass of the deferred 3.0 frame: the scene's directional light and an
// ambient term from the background colour over the whole G-buffer (slots 0, 1 and 4).

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D surfaceColor : register(t0);
Texture2D surfaceNormal : register(t1);
Texture2D depthBuffer : register(t4);

struct PixelIn {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

float4 main(PixelIn input) : SV_Target {
    const int3 texel = int3(input.position.xy, 0);
    if (depthBuffer.Load(texel).r >= 1.0) {
        return 0.0;
    }
    const float3 normal = normalize(surfaceNormal.Load(texel).xyz * 2.0 - 1.0);
    const float3 direction = normalize(mul(modelView, float4(lightDirection.xyz, 0.0)).xyz);
    const float diffuse = saturate(dot(normal, direction));
    return float4(lightColor.rgb * diffuse + backgroundColor.rgb * 0.25, 0.0);
}

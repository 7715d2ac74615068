// A torch flame: the flame texture, its rows shifted by the flicker noise as time runs.

#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D flameTexture : register(t0);
Texture2D noiseTexture : register(t1);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0, float4 color : COLOR0) : SV_Target {
    const float time = timeFogDiffuseSpecular.x * 100.0;
    const float2 noise = noiseTexture.Sample(trilinearWrap, texCoord * 0.5 + float2(0.0, time * 0.7)).rg - 0.5;
    const float2 shifted = texCoord + noise * float2(0.08, 0.04) * (1.0 - texCoord.y);
    const float4 flame = flameTexture.Sample(trilinearClamp, shifted);
    return float4(flame.rgb, flame.a * color.a);
}

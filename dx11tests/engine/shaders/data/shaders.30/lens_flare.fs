// The lens flare of a light: the flare texture in the light's colour.

#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D flareTexture : register(t0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    return flareTexture.Sample(trilinearClamp, texCoord) * float4(lightIntensity.rgb, 1.0);
}

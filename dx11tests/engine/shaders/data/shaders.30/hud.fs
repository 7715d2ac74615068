// The 3.0 scene's HUD: the texture at slot 0 in the mesh colour, blended by its alpha.

#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D hudTexture : register(t0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    const float4 texel = hudTexture.Sample(trilinearClamp, texCoord);
    return float4(texel.rgb * meshColor.rgb, texel.a * focusAlphaBlur.y);
}

// A reflective surface of the 2.x scenes: the planar map's reflection (slot 11) at the pixel's
// screen position, masked by the surface's mask texture and blended by its transparency.

#include "scene_draw_constants.hlsli"

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D maskTexture : register(t2);
Texture2D reflectionTarget : register(t11);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0, float4 projected : TEXCOORD1) : SV_Target {
    const float2 screen = projected.xy / max(projected.w, 1e-6) * float2(0.5, -0.5) + 0.5;
    const float3 reflection = reflectionTarget.Sample(trilinearClamp, screen).rgb;
    float alpha = 1.0;
#ifdef TRANSPARENCY
    alpha = reflectExponentTransparencyEnv.z;
#endif
#ifdef MASK
    alpha *= maskTexture.Sample(trilinearWrap, texCoord).r;
#endif
    return float4(reflection, alpha);
}

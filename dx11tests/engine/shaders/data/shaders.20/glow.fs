// The glow around a light: the glow texture in the light's colour, faded by the node's alpha.

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D glowTexture : register(t0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0, float4 color : COLOR0) : SV_Target {
    const float4 glow = glowTexture.Sample(trilinearClamp, texCoord);
    return float4(glow.rgb * color.rgb, glow.a * color.a);
}

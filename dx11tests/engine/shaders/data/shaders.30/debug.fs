// The scene's debug view: the texture at slot 0 as it is, texel for texel.

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D debugTexture : register(t0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    return float4(debugTexture.Sample(pointClamp, texCoord).rgb, 1.0);
}

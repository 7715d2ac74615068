// A smoke particle: the sprite's shape from the mask, lit from its normal map by the world
// texture's colour and tinted by the particle's colour.

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D spriteTexture : register(t0);
Texture2D worldTexture : register(t1);
Texture2D maskTexture : register(t2);
Texture2D normalTexture : register(t3);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0, float4 color : COLOR0) : SV_Target {
    const float3 normal = normalTexture.Sample(trilinearClamp, texCoord).xyz * 2.0 - 1.0;
    const float light = saturate(normal.z * 0.5 + 0.5);
    const float3 world = worldTexture.Sample(trilinearClamp, float2(0.5, 0.5)).rgb;
    const float shape = maskTexture.Sample(trilinearClamp, texCoord).r * spriteTexture.Sample(trilinearClamp, texCoord).a;
    return float4(color.rgb * (world + light), shape * color.a);
}

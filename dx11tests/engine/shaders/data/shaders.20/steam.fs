// A steam particle: the sprite in the particle's colour, fading with its age.

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D spriteTexture : register(t0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0, float4 color : COLOR0) : SV_Target {
    const float4 sprite = spriteTexture.Sample(trilinearClamp, texCoord);
    return float4(sprite.rgb * color.rgb, sprite.a * color.a);
}

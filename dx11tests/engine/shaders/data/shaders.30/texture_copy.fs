// The texture at slot 0 as it is.
Texture2D source : register(t0);
SamplerState sourceSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    return source.Sample(sourceSampler, texCoord);
}

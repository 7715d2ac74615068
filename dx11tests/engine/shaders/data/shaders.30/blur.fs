// The centre and the two taps of blur.vs, weighted alike.
Texture2D shadowMap : register(t0);
SamplerState clampSampler : register(s1);

struct PixelIn {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 taps : TEXCOORD1;
};

float4 main(PixelIn input) : SV_Target {
    float4 sum = shadowMap.Sample(clampSampler, input.texCoord);
    sum += shadowMap.Sample(clampSampler, input.taps.xy);
    sum += shadowMap.Sample(clampSampler, input.taps.zw);
    return sum / 3.0;
}

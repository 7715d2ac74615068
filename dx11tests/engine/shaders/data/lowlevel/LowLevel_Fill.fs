// The test card at unit 0 lit by the light map at unit 1; both units share sampler 0, the slot
// every texture binds its sampler to.
Texture2D card : register(t0);
Texture2D lightMap : register(t1);
SamplerState repeatSampler : register(s0);

struct PixelIn {
    float4 position : SV_Position;
    float2 cardCoord : TEXCOORD0;
    float2 lightCoord : TEXCOORD1;
    float4 color : COLOR0;
};

float4 main(PixelIn input) : SV_Target {
    const float3 picture = card.Sample(repeatSampler, input.cardCoord).rgb;
    const float3 light = lightMap.Sample(repeatSampler, input.lightCoord).rgb;
    return float4(picture * light * 2.0, 1.0);
}

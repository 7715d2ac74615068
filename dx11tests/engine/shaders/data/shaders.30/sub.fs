// Bright pass: what of the lit scene lies above the bloom threshold, less the colour of the second
// input.
Texture2D scene : register(t0);
Texture2D threshold : register(t1);
SamplerState clampSampler : register(s0);

static const float kBloomThreshold = 0.75;

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    const float3 color = scene.Sample(clampSampler, texCoord).rgb;
    const float3 offset = threshold.Sample(clampSampler, texCoord).rgb;
    return float4(max(color - kBloomThreshold - offset, 0.0), 1.0);
}

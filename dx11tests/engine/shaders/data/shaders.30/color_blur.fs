// The taps of color_blur.vs weighted by the Gaussian.
Texture2D source : register(t0);
SamplerState clampSampler : register(s0);

struct PixelIn {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 nearTaps : TEXCOORD1;
    float4 farTaps : TEXCOORD2;
};

float4 main(PixelIn input) : SV_Target {
    float4 color = source.Sample(clampSampler, input.texCoord) * 0.2270270;
    color += (source.Sample(clampSampler, input.nearTaps.xy) + source.Sample(clampSampler, input.nearTaps.zw)) * 0.3162162;
    color += (source.Sample(clampSampler, input.farTaps.xy) + source.Sample(clampSampler, input.farTaps.zw)) * 0.0702703;
    return color;
}

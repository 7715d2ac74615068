// Motion-blur composite: the frame's colour averaged along each pixel's screen velocity, which the
// velocity target holds as 0.5 + velocity / 2 (cleared to 0.5, 0.5: no motion).

SamplerState trilinearWrap : register(s0);
SamplerState trilinearClamp : register(s1);
SamplerState pointClamp : register(s2);
SamplerComparisonState shadowCompare : register(s3);

Texture2D colorTarget : register(t0);
Texture2D velocityTarget : register(t1);

static const int kSamples = 8;
static const float kStrength = 0.5;

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    const float2 velocity = (velocityTarget.Sample(pointClamp, texCoord).rg * 2.0 - 1.0) * float2(0.5, -0.5) * kStrength;
    float3 color = 0.0;
    [unroll] for (int i = 0; i < kSamples; ++i) {
        const float along = (float(i) / float(kSamples - 1)) - 0.5;
        color += colorTarget.Sample(trilinearClamp, texCoord + velocity * along).rgb;
    }
    return float4(color / float(kSamples), 1.0);
}

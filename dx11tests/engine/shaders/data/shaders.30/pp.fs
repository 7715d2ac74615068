// Final composite: depth of field and bloom. The view depth of each pixel, from the G-buffer depth
// and the camera's depth values, sets how far it lies out of focus; the lit scene is read from that
// many levels down its mip chain, and the blurred bright pass is added on top.
cbuffer PostProcessConstants : register(b3) {
    float4 viewport;     // width, height, 1/width, 1/height
    float4 depthValues;  // far/(far-near), near*far/(near-far), near, far
    float2 blurStep;
    float fieldOfView;   // degrees
    float focusDistance;
};

Texture2D scene : register(t0);        // with its mip chain
Texture2D bloom : register(t1);
Texture2D depthBuffer : register(t2);
SamplerState clampSampler : register(s0);

static const float kAperture = 0.05;
static const float kMaxBlurLevel = 4.0;
static const float kBloomStrength = 0.6;

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    const float depth = depthBuffer.Load(int3(position.xy, 0)).r;
    const float viewDepth = depthValues.y / min(depth - depthValues.x, -1e-6);
    // The circle of confusion grows as the field of view narrows.
    const float lens = kAperture / max(tan(radians(fieldOfView) * 0.5), 1e-3);
    const float blur = saturate(abs(viewDepth - focusDistance) / max(viewDepth, depthValues.z) * lens);
    const float3 color = scene.SampleLevel(clampSampler, texCoord, blur * kMaxBlurLevel).rgb;
    return float4(color + bloom.Sample(clampSampler, texCoord).rgb * kBloomStrength, 1.0);
}

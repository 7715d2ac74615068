// One direction of a separable 9-tap Gaussian blur in five bilinear samples: the centre and two
// pairs of taps along the blur step (one texel of the target in x or in y).
cbuffer PostProcessConstants : register(b3) {
    float4 viewport;     // width, height, 1/width, 1/height
    float4 depthValues;  // far/(far-near), near*far/(near-far), near, far
    float2 blurStep;
    float fieldOfView;   // degrees
    float focusDistance;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 nearTaps : TEXCOORD1;
    float4 farTaps : TEXCOORD2;
};

VertexOut main(float3 position : POSITION) {
    VertexOut output;
    output.position = float4(position.xy, 0.0, 1.0);
    output.texCoord = position.xy * float2(0.5, -0.5) + 0.5;
    output.nearTaps = float4(output.texCoord - blurStep * 1.3846154, output.texCoord + blurStep * 1.3846154);
    output.farTaps = float4(output.texCoord - blurStep * 3.2307692, output.texCoord + blurStep * 3.2307692);
    return output;
}

// Smoke and steam particles of the 2.7 scene: the batch geometry's quads carry their particle's
// number in the position and their corner in the texture coordinates; the particle-batch
// constants hold the batch's 50 particles (position and fade, colour).
cbuffer ParticleBatchConstants : register(b1) {
    row_major float4x4 modelViewProjection;
    row_major float4x4 modelView;
    row_major float4x4 model;
    row_major float4x4 particleTransform;
    float4 particlePositions[50];   // xyz, w fade
    float4 particleColors[50];
};

struct VertexIn {
    float2 corner : TEX_COORD0;
    float3 index : POSITION;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

static const float kSize = 0.6;

VertexOut main(VertexIn input) {
    const uint particle = uint(input.index.x) % 50;
    const float4 record = particlePositions[particle];
    // The camera's right and up axes in world space.
    const float3 right = modelView[0].xyz;
    const float3 up = modelView[1].xyz;
    const float2 offset = (input.corner * 2.0 - 1.0) * kSize * (1.0 + record.w);
    const float3 world = record.xyz + right * offset.x + up * offset.y;
    VertexOut output;
    output.position = mul(modelViewProjection, float4(world, 1.0));
    output.texCoord = input.corner;
    output.color = float4(particleColors[particle].rgb, 1.0 - record.w);
    return output;
}

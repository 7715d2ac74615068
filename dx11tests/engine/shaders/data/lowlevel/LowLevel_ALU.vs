// The arithmetic test's quad: each corner carries the view ray that the rotation turns.
cbuffer ALUConstants : register(b0) {
    // Rx * Rz * Ry; the buffer holds its transpose, which column-major packing reads back as is.
    float4x4 rotation;
    // x pattern phase, y pattern frequency, z scroll, w aspect (width / height).
    float4 wave;
    float3 lightDir;
    float timeMs;
};

struct VertexIn {
    float3 position : POSITION;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

struct VertexOut {
    float4 position : SV_Position;
    float3 ray : TEXCOORD0;
    float4 color : COLOR0;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = float4(input.position, 1.0);
    const float2 screen = input.texCoord * 2.0 - 1.0;
    output.ray = mul(rotation, float4(screen.x * wave.w, screen.y, 1.6, 0.0)).xyz;
    output.color = input.color;
    return output;
}

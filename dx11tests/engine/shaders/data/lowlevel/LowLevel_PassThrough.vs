// The low-level tests' full-screen quad, passed through unchanged.
struct VertexIn {
    float3 position : POSITION;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = float4(input.position, 1.0);
    output.texCoord = input.texCoord;
    output.color = input.color;
    return output;
}

// The quad that shows an off-screen target: clip-space corners and their texture coordinates.
struct VertexIn {
    float2 position : POSITION;
    float2 texCoord : TEX_COORD;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = float4(input.position, 0.0, 1.0);
    output.texCoord = input.texCoord;
    return output;
}

// The fill test's layer: the test card at its aspect and the light map, both scrolling.
cbuffer FillConstants : register(b0) {
    // x aspect (width / height), y scroll; zw not written.
    float4 layer;
};

struct VertexIn {
    float3 position : POSITION;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 cardCoord : TEXCOORD0;
    float2 lightCoord : TEXCOORD1;
    float4 color : COLOR0;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = float4(input.position, 1.0);
    // The quad's v runs upwards; the card's rows run downwards.
    const float2 card = float2(input.texCoord.x * layer.x, 1.0 - input.texCoord.y);
    output.cardCoord = card + float2(layer.y, layer.y * 0.5);
    output.lightCoord = input.texCoord * 0.75 + float2(-layer.y * 0.25, layer.y);
    output.color = input.color;
    return output;
}

// The notification quad: clip-space corners scaled to the image's share of the back buffer; the
// texture coordinates follow from the corners, top row first.
cbuffer NotificationScale : register(b0) {
    float2 scale;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOut main(float2 position : POSITION) {
    VertexOut output;
    output.position = float4(position * scale, 0.0, 1.0);
    output.texCoord = float2(0.5 + 0.5 * position.x, 0.5 - 0.5 * position.y);
    return output;
}

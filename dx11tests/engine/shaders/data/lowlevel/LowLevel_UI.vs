// The blending test's tile: the quad scaled to the tile's size and moved to its place.
cbuffer TileConstants : register(b0) {
    // xy scale (tile size over back-buffer size), zw offset in clip space.
    float4 tile;
};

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
    output.position = float4(input.position.xy * tile.xy + tile.zw, input.position.z, 1.0);
    output.texCoord = input.texCoord;
    output.color = input.color;
    return output;
}

// The driver-overhead test's polygon: one cell of a 50 x 50 grid, turned and tinted per draw.
cbuffer DrawConstants : register(b0) {
    // xy column (half a cell further on odd rows) and row, zw polygon scale.
    float4 cell;
    // xy back-buffer size in pixels, zw columns and rows.
    float4 grid;
    // Four colours, each a rotation of the draw's four random numbers.
    float4 palette[4];
    // The 2 x 2 turn, row by row: cos, -sin, sin, cos.
    float4 spin;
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
    const float2 turned = float2(dot(spin.xy, input.position.xy), dot(spin.zw, input.position.xy));
    const float2 cellSize = 2.0 / grid.zw;
    const float2 centre = -1.0 + (cell.xy + 0.5) * cellSize;
    // Round polygons whatever the aspect: the radius is half the smaller cell side in pixels.
    const float radius = 0.5 * min(grid.x / grid.z, grid.y / grid.w);
    output.position = float4(centre + turned * cell.zw * radius * 2.0 / grid.xy, input.position.z, 1.0);
    output.texCoord = input.texCoord;
    const float4 weights = float4(input.texCoord, 1.0 - input.texCoord);
    const float4 tint = weights.x * palette[0] + weights.y * palette[1] + weights.z * palette[2] + weights.w * palette[3];
    output.color = saturate(float4(input.color.rgb + tint.rgb * 0.5, input.color.a * (0.4 + 0.3 * tint.a)));
    return output;
}

// The scene's debug view: the full-screen quad (one POSITION element of three floats, the layout
// the scene's quad is drawn with).
struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOut main(float3 position : POSITION) {
    VertexOut output;
    output.position = float4(position.xy, 0.0, 1.0);
    output.texCoord = position.xy * float2(0.5, -0.5) + 0.5;
    return output;
}

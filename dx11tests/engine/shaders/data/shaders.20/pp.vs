// The full-screen quad of the scene's composites: the quad corners (-1 to 1) as clip positions,
// texture coordinates with v running down the target.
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

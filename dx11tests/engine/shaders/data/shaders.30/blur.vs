// The shadow map's separable blur: a full-screen quad whose two outer taps lie along the step (one
// texel of the map in x or in y), held in register 127 of the scene's per-draw constants.
cbuffer DrawConstants : register(b0) {
    float4 registers[142];
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 taps : TEXCOORD1;
};

VertexOut main(float3 position : POSITION) {
    const float2 step = registers[127].xy;
    VertexOut output;
    output.position = float4(position.xy, 0.0, 1.0);
    output.texCoord = position.xy * float2(0.5, -0.5) + 0.5;
    output.taps = float4(output.texCoord - step * 1.5, output.texCoord + step * 1.5);
    return output;
}

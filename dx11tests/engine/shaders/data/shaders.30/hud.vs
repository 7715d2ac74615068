// The 3.0 scene's HUD: quads of the quad layout (one POSITION element) placed on screen by the
// model-view-projection, textured across each quad.

#include "scene_draw_constants.hlsli"

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOut main(float3 position : POSITION) {
    VertexOut output;
    output.position = mul(modelViewProjection, float4(position, 1.0));
    output.texCoord = position.xy * float2(0.5, -0.5) + 0.5;
    return output;
}

// A quad that faces the camera around its node's origin (torch flames and light glows): the corner
// is laid out in view space and taken back through the inverse model-view. 2.x vertex layout.

#include "scene_draw_constants.hlsli"

struct VertexIn {
    float2 texCoord : TEX_COORD0;
    float3 position : POSITION;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

VertexOut main(VertexIn input) {
    const float4 centre = mul(modelView, float4(0.0, 0.0, 0.0, 1.0));
    const float4 corner = centre + float4(input.position.xy, 0.0, 0.0);
    VertexOut output;
    output.position = mul(modelViewProjection, mul(inverseModelView, corner));
    output.texCoord = input.texCoord;
    output.color = float4(meshColor.rgb, focusAlphaBlur.y);
    return output;
}

// The light shafts of the 3.0 frame: world-space cone vertices (the quad's one-element layout)
// through the view-projection (registers 0-3), with their view-space position (the view, 4-7) and
// their place in the light's texture projection (16-19).

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

struct VertexOut {
    float4 position : SV_Position;
    float4 projected : TEXCOORD0;
    float3 viewPosition : TEXCOORD1;
    float3 worldPosition : TEXCOORD2;
};

VertexOut main(float3 position : POSITION) {
    VertexOut output;
    output.position = mul(modelViewProjection, float4(position, 1.0));
    output.projected = mul(shadowMatrix0, float4(position, 1.0));
    output.viewPosition = mul(modelView, float4(position, 1.0)).xyz;
    output.worldPosition = position;
    return output;
}

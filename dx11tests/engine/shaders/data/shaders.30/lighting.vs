// A light volume of the deferred 3.0 frame (sphere or cone, positions only, drawn with the quad's
// one-element layout): its clip position, its view-space position (the ray that the pixel shader
// rebuilds the lit point along) and the light's view-space origin and axis.

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

struct VertexOut {
    float4 position : SV_Position;
    float3 viewRay : TEXCOORD0;
    nointerpolation float3 lightOrigin : TEXCOORD1;
    nointerpolation float3 lightAxis : TEXCOORD2;
};

VertexOut main(float3 position : POSITION) {
    VertexOut output;
    output.position = mul(modelViewProjection, float4(position, 1.0));
    output.viewRay = mul(modelView, float4(position, 1.0)).xyz;
    // The volume's model matrix has the light at its origin and the spot axis along its z.
    output.lightOrigin = mul(modelView, float4(0.0, 0.0, 0.0, 1.0)).xyz;
    output.lightAxis = normalize(mul(modelView, float4(0.0, 0.0, 1.0, 0.0)).xyz + 1e-6);
    return output;
}

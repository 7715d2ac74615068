// A reflective surface of the 2.x scenes: the surface and the clip position that the planar map's
// reflection target is looked up with.

#include "scene_draw_constants.hlsli"

struct VertexIn {
    float2 texCoord : TEX_COORD0;
    float3 position : POSITION;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 projected : TEXCOORD1;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = mul(modelViewProjection, float4(input.position, 1.0));
    output.texCoord = input.texCoord + uvOffset.xy;
    output.projected = output.position;
    return output;
}

// The occlusion query of a light's lens flare: a small screen-aligned quad at the light's
// position, built from the vertex number alone (no vertex buffer, triangle strip of four), from the
// view-projection (registers 0-3), the light position (126) and the pixel size (133.zw).

#define INVERSE_MODEL_VIEW_BY_ROWS
#include "scene_draw_constants.hlsli"

static const float kHalfSizePixels = 4.0;

float4 main(uint vertex : SV_VertexID) : SV_Position {
    const float4 centre = mul(modelViewProjection, float4(lightPosition.xyz, 1.0));
    const float2 corner = float2(vertex & 1, vertex >> 1) * 2.0 - 1.0;
    return centre + float4(corner * kHalfSizePixels * 2.0 * viewport.zw * centre.w, 0.0, 0.0);
}

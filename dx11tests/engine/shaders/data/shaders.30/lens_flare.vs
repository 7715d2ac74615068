// The lens flare of a light: five quads strung along the line from the light's screen position
// through the centre of the screen (each vertex's z is its place on that line), sized in screen
// units. 3.0 vertex layout.

#include "scene_draw_constants.hlsli"

struct VertexIn {
    float2 texCoord : TEX_COORD0;
    float3 position : POSITION;
};

struct VertexOut {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
};

VertexOut main(VertexIn input) {
    const float4 light = mul(modelViewProjection, float4(lightPosition.xyz, 1.0));
    const float2 screen = light.xy / max(abs(light.w), 1e-6);
    const float2 centre = lerp(screen, -screen, input.position.z);
    const float aspect = viewport.y * viewport.z;
    VertexOut output;
    output.position = float4(centre + input.position.xy * float2(aspect, 1.0), 0.0, 1.0);
    output.texCoord = input.texCoord;
    return output;
}

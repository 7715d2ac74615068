// Camera-facing particle quads, one instance per record of the particle ring.

cbuffer ParticleConstants : register(b4)
{
    row_major float4x4 world;
    row_major float4x4 view;  // one row per register, as the others
    row_major float4x4 viewProjection;
    uint previousWrite;
    uint writePosition;
    float sizeAtBirth;
    float sizeAtDeath;
    float3 aperture;
    float focus;
    float4 ranges[4];
    float4 color;
    float3 drift;
    float gravity;
    float lifetime;
};

struct Input
{
    float2 corner : POSITION0;
    float2 uv : TEX_COORD0;
    float3 position : TEX_COORD1;     // per instance: the record's position
    float age : TEX_COORD2;           // seconds
    float3 sizeFade : TEX_COORD5;     // size, fade, 1 once born
};

struct Output
{
    float4 position : SV_Position;
    float3 uvw : TEXCOORD0;           // w: the fire frame, by age over the lifetime
    float4 color : COLOR0;
};

Output main(Input input)
{
    float3 right = view[0].xyz;
    float3 up = view[1].xyz;
    float size = input.sizeFade.x * input.sizeFade.z * 0.5;
    // The quad turns slowly with age.
    float s, c;
    sincos(input.age * 1.5, s, c);
    float2 turned = float2(c * input.corner.x - s * input.corner.y, s * input.corner.x + c * input.corner.y);
    float3 corner = input.position + (turned.x * right + turned.y * up) * size;
    Output output;
    output.position = mul(viewProjection, float4(corner, 1.0));
    output.uvw = float3(input.uv, saturate(input.age / max(lifetime, 1e-3)));
    output.color = color * input.sizeFade.y;
    return output;
}

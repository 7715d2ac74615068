// A coloured triangle: the transform in group 1 (16 values), colour and offset in group 2, and a
// group-4 value this back end does not bind.
cbuffer vertex_group1 : register(b0)
{
    float4x4 mvp;
};

cbuffer vertex_group2 : register(b1)
{
    float2 offset;
    float scale;
};

cbuffer fragment_group2 : register(b1)
{
    float4 colour;
};

cbuffer fragment_group4 : register(b2)
{
    float4 debug_colour;
};

float4 vertex_main(float3 in_position : in_position) : SV_Position
{
    return mul(mvp, float4(in_position.xy * scale + offset, in_position.z, 1.0));
}

float4 fragment_main(float4 position : SV_Position) : SV_Target
{
    return colour + debug_colour;
}

// Constant-buffer variables this back end cannot bind: a three-component vector and a 2 x 2
// matrix; the four-component colour beside them is bound.
cbuffer fragment_group1 : register(b0)
{
    float4 colour;
    float3 direction;
    float2x2 rotation;
};

float4 fragment_main(float4 position : SV_Position) : SV_Target
{
    float2 turned = mul(rotation, position.xy);
    return colour + float4(direction, turned.x);
}

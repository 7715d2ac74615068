// A spark or soot particle: a soft round spot in the emitter colour, faded with age.

struct Input
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

float4 main(Input input) : SV_Target
{
    float2 centred = input.uv * 2.0 - 1.0;
    float spot = saturate(1.0 - dot(centred, centred));
    return float4(input.color.rgb * spot, input.color.a * spot);
}

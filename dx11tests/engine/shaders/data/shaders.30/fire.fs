// A fire particle: the fire frames (a 3D texture, one frame per slice) at the particle's age,
// tinted by the emitter colour and faded with age.

Texture3D fireFrames : register(t0);
SamplerState trilinearWrap : register(s0);

struct Input
{
    float4 position : SV_Position;
    float3 uvw : TEXCOORD0;
    float4 color : COLOR0;
};

float4 main(Input input) : SV_Target
{
    return fireFrames.Sample(trilinearWrap, input.uvw) * input.color;
}

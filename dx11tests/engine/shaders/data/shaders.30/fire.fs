// A fire particle: the fire texture tinted by the emitter colour and faded with age.

Texture2D fireTexture : register(t0);
SamplerState trilinearWrap : register(s0);

struct Input
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};

float4 main(Input input) : SV_Target
{
    return fireTexture.Sample(trilinearWrap, input.uv) * input.color;
}

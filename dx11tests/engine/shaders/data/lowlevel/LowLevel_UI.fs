// The tile's image at texture unit 0 with its sampler; alpha blending does the rest.
Texture2D tileImage : register(t0);
SamplerState tileSampler : register(s0);

struct PixelIn {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

float4 main(PixelIn input) : SV_Target {
    return tileImage.Sample(tileSampler, input.texCoord);
}

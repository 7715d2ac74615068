// The texture at pixel-shader slot 0, sampled with sampler 0.
Texture2D frame : register(t0);
SamplerState frameSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target {
    return frame.Sample(frameSampler, texCoord);
}

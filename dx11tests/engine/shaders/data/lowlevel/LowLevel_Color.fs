// The interpolated vertex colour.
struct PixelIn {
    float4 position : SV_Position;
    float2 texCoord : TEXCOORD0;
    float4 color : COLOR0;
};

float4 main(PixelIn input) : SV_Target {
    return input.color;
}

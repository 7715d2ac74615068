// The advection runs without a rasterizer; this pixel shader completes the pair and is never bound.

float4 main() : SV_Target
{
    return float4(0.0, 0.0, 0.0, 0.0);
}

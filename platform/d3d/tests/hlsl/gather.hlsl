// Depth-comparing gathers in each form glslang writes with a spurious Bias operand (all but the
// one with an offset, which is here to show it stays as it is).
Texture2D shadow_map : register(t0);
Texture2DArray cascades : register(t1);
TextureCube omni_map : register(t2);
SamplerComparisonState compare : register(s0);

float4 fragment_main(float4 position : SV_Position, float3 coord : TEXCOORD0, float depth : TEXCOORD1) : SV_Target
{
    return shadow_map.GatherCmp(compare, coord.xy, depth) + shadow_map.GatherCmp(compare, coord.xy, depth, int2(1, 0)) +
           cascades.GatherCmp(compare, coord, depth) + omni_map.GatherCmp(compare, coord, 0.5);
}

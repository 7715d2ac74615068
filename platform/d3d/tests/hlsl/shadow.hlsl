// A depth-compare lookup through a comparison sampler.
Texture2D shadow_map : register(t1);
SamplerComparisonState shadow_map__qxs_sampler__ : register(s1);

float4 fragment_main(float4 position : SV_Position, float3 coord : TEXCOORD0) : SV_Target
{
    float lit = shadow_map.SampleCmpLevelZero(shadow_map__qxs_sampler__, coord.xy, coord.z);
    return float4(lit, lit, lit, 1.0);
}

// A depth-only pass with a shadow lookup through a comparison sampler.
cbuffer vertex_group1 : register(b0)
{
    float4x4 light_mvp;
};

float4 vertex_main(float3 in_position : in_position) : SV_Position
{
    return mul(light_mvp, float4(in_position, 1.0));
}

Texture2D shadow_map : register(t0);
SamplerComparisonState shadow_map__qxs_sampler__ : register(s0);

float fragment_main(float4 position : SV_Position) : SV_Depth
{
    return shadow_map.SampleCmpLevelZero(shadow_map__qxs_sampler__, position.xy, position.z);
}

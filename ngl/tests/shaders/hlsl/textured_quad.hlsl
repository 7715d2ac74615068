// A textured quad: the albedo texture and its sampler, and a detail texture nobody sets.
struct VertexOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOut vertex_main(float3 in_position : in_position, float2 in_uv : in_uv)
{
    VertexOut o;
    o.position = float4(in_position, 1.0);
    o.uv = in_uv;
    return o;
}

Texture2D albedo : register(t0);
SamplerState albedo__qxs_sampler__ : register(s0);
Texture2D detail : register(t1);
SamplerState detail__qxs_sampler__ : register(s1);

float4 fragment_main(VertexOut i) : SV_Target
{
    return albedo.Sample(albedo__qxs_sampler__, i.uv) * detail.Sample(detail__qxs_sampler__, i.uv);
}

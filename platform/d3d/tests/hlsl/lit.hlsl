// A lit vertex and pixel pair: one constant buffer per group and stage, vertex inputs named after
// their attributes, and a texture with its sampler on the same register.
cbuffer vertex_group1 : register(b0)
{
    float3 light_dir;
    float intensity;
    float2 scale;
    float4x4 mvp;
};

cbuffer fragment_group1 : register(b1)
{
    float4 tint;
};

Texture2D albedo : register(t0);
SamplerState albedo__qxs_sampler__ : register(s0);

struct VertexInput
{
    float3 in_position : in_position;
    float2 in_uv : in_uv;
    uint vertex_id : SV_VertexID;
};

struct VertexOutput
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float shade : TEXCOORD1;
};

VertexOutput vertex_main(VertexInput input)
{
    VertexOutput output;
    output.position = mul(mvp, float4(input.in_position * float3(scale, 1.0), 1.0));
    output.uv = input.in_uv + float(input.vertex_id) * 0.0;
    output.shade = intensity * saturate(dot(light_dir, float3(0.0, 0.0, 1.0)));
    return output;
}

float4 fragment_main(VertexOutput input) : SV_Target
{
    return albedo.Sample(albedo__qxs_sampler__, input.uv) * tint * input.shade;
}

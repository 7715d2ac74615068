// A compute pass: weights as an array (which stays a constant-buffer view), a structured input,
// a structured output and an image.
cbuffer compute_group1 : register(b0)
{
    float4 weights[4];
};

StructuredBuffer<float4> values_in : register(t0);
RWStructuredBuffer<float4> values_out : register(u0);
RWTexture2D<float4> image : register(u1);

[numthreads(4, 1, 1)]
void compute_main(uint3 id : SV_DispatchThreadID)
{
    float4 v = values_in[id.x] * weights[id.x % 4];
    values_out[id.x] = v;
    image[id.xy] = v;
}

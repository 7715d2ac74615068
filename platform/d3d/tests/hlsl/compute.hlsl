// A compute pass over a structured input, a structured output and a read-write image.
struct Particle
{
    float4 position;
    float4 velocity;
};

cbuffer compute_group1 : register(b0)
{
    float delta_time;
};

StructuredBuffer<Particle> particles_in : register(t0);
RWStructuredBuffer<Particle> particles_out : register(u0);
RWTexture2D<float4> density : register(u1);

[numthreads(8, 4, 2)]
void compute_main(uint3 id : SV_DispatchThreadID)
{
    Particle p = particles_in[id.x];
    p.position += p.velocity * delta_time;
    particles_out[id.x] = p;
    density[id.xy] = float4(p.position.xyz, 1.0);
}

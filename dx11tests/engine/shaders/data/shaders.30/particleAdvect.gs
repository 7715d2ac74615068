// Passes each advected particle record on to stream output unchanged.

struct Particle
{
    float3 position : TEX_COORD0;
    float3 ageSpeed : TEX_COORD1;
    float3 phases : TEX_COORD2;
    float3 frequencies : TEX_COORD3;
    float3 amplitudes : TEX_COORD4;
    float3 axisE : TANGENT0;
    float3 axisC : BINORMAL0;
    float3 direction : NORMAL0;
    float3 sizeFade : TEX_COORD5;
};

[maxvertexcount(1)]
void main(point Particle input[1], inout PointStream<Particle> output)
{
    output.Append(input[0]);
}

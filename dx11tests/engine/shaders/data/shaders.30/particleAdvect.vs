// One 0.025-second step of a particle ring of 1000 records, run over the whole ring with stream
// output into the other buffer. Records from the previous to the new write position (modulo the
// ring) are born in this step; every other born record moves and ages.

cbuffer ParticleConstants : register(b4)
{
    row_major float4x4 world;  // the emitter node's, one row per register
    row_major float4x4 view;
    row_major float4x4 viewProjection;
    uint previousWrite;
    uint writePosition;
    float sizeAtBirth;
    float sizeAtDeath;
    float3 aperture;          // half extents along the node's X, Z and Y axes
    float focus;
    float3 frequencyMin;
    float speedChangeMin;
    float3 frequencyMax;
    float speedChangeMax;
    float3 amplitudeMin;
    float speedChangeMinAgain;
    float3 amplitudeMax;
    float speedChangeMaxAgain;
    float4 color;
    float3 drift;
    float gravity;
    float lifetime;
};

struct Particle
{
    float3 position : TEX_COORD0;
    float3 ageSpeed : TEX_COORD1;     // age in seconds, start speed, speed change per second
    float3 phases : TEX_COORD2;
    float3 frequencies : TEX_COORD3;
    float3 amplitudes : TEX_COORD4;
    float3 axisE : TANGENT0;
    float3 axisC : BINORMAL0;
    float3 direction : NORMAL0;
    float3 sizeFade : TEX_COORD5;     // size, fade, 1 once born
};

static const uint kCapacity = 1000;
static const float kStepSeconds = 0.025;
static const float kTwoPi = 6.28318530718;

float NextRandom(inout uint state)
{
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) * (1.0 / 16777216.0);
}

float3 NextRandom3(inout uint state)
{
    float x = NextRandom(state);
    float y = NextRandom(state);
    return float3(x, y, NextRandom(state));
}

float3 SafeNormalize(float3 v)
{
    float length2 = dot(v, v);
    return length2 > 1e-14 ? v * rsqrt(length2) : v;
}

bool BornThisStep(uint id)
{
    if (previousWrite <= writePosition)
        return id >= previousWrite && id < writePosition;
    return id >= previousWrite || id < writePosition;
}

Particle Spawn(uint id)
{
    uint state = id * 747796405u + writePosition * 2891336453u + 1u;
    float3 axisX = float3(world._11, world._21, world._31);
    float3 axisY = float3(world._12, world._22, world._32);
    float3 axisZ = float3(world._13, world._23, world._33);
    float3 offset = (NextRandom(state) * 2.0 - 1.0) * aperture.x * axisX
                  + (NextRandom(state) * 2.0 - 1.0) * aperture.z * axisY
                  + (NextRandom(state) * 2.0 - 1.0) * aperture.y * axisZ;
    float3 focusPoint = focus * axisY;

    Particle p;
    p.position = offset + float3(world._14, world._24, world._34);
    p.direction = SafeNormalize(focus > 0.0 ? focusPoint - offset : offset - focusPoint);
    p.axisC = SafeNormalize(cross(p.direction, axisX));
    p.axisE = SafeNormalize(cross(p.axisC, p.direction));
    float startSpeed = lerp(0.1, 0.2, NextRandom(state));
    float speedChange = lerp(speedChangeMin, speedChangeMax, NextRandom(state));
    p.ageSpeed = float3(0.0, startSpeed, speedChange);
    p.phases = NextRandom3(state);
    p.frequencies = lerp(frequencyMin, frequencyMax, NextRandom3(state));
    p.amplitudes = lerp(amplitudeMin, amplitudeMax, NextRandom3(state));
    p.sizeFade = float3(sizeAtBirth, 1.0, 1.0);
    return p;
}

Particle Move(Particle p)
{
    float age = p.ageSpeed.x;
    float3 s = sin(kTwoPi * (age * p.frequencies + p.phases)) * p.amplitudes;
    float speed = age * p.ageSpeed.z + p.ageSpeed.y;
    float3 velocity = s.x * p.axisE + s.y * p.axisC + s.z * p.direction + speed * p.direction + drift;
    velocity.y -= age * gravity;
    p.position += velocity;
    p.ageSpeed.x = age + kStepSeconds;
    float t = lifetime > 0.0 ? saturate(p.ageSpeed.x / lifetime) : 1.0;
    p.sizeFade.xy = float2(lerp(sizeAtBirth, sizeAtDeath, t), 1.0 - t);
    return p;
}

Particle main(Particle input, uint id : SV_VertexID)
{
    if (id < kCapacity && BornThisStep(id))
        return Spawn(id);
    if (input.sizeFade.z > 0.5 && input.ageSpeed.x <= lifetime)
        return Move(input);
    // Never born or dead: nothing to draw.
    input.sizeFade.xy = float2(0.0, 0.0);
    return input;
}

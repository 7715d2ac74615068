// The type presets of the ring-buffer emitter. Each sets the fields of its row; the others keep
// their values.
#include "dx11tests/ring_emitter.h"

namespace QXC {

namespace {

// Tunes the ring emitter for four effects through small helpers that write the paired low and high
// ends of its two templates. SpawnParticle later blends between these ends for each particle, so
// the low end need not be the smaller number. Because fields a preset skips survive, the result
// depends on which presets ran before.
struct Range3 {
    float low[3];
    float high[3];
};

void SetTurbulence(_emitter& e, const Range3& frequencies, const Range3& amplitudes) {
    for (int i = 0; i < 3; ++i) {
        e.minTemplate.turbulenceFrequencies[i] = frequencies.low[i];
        e.maxTemplate.turbulenceFrequencies[i] = frequencies.high[i];
        e.minTemplate.turbulenceAmplitudes[i] = amplitudes.low[i];
        e.maxTemplate.turbulenceAmplitudes[i] = amplitudes.high[i];
    }
}

// Mind the parameter order: x, z, then y.
void SetSpawnBox(_emitter& e, float x, float z, float y) {
    e.spawnApertureX = x;
    e.spawnApertureZ = z;
    e.spawnApertureY = y;
}

void SetStartSpeed(_emitter& e, float low, float high) {
    e.minTemplate.startSpeed = low;
    e.maxTemplate.startSpeed = high;
}

void SetColor(_emitter& e, float r, float g, float b) {
    // Alpha stays as it was.
    e.color = Vector4(r, g, b, e.color.w);
}

} // namespace

void _emitter::SetTypeSpark() {
    focus = -0.01f;
    SetSpawnBox(*this, 0.02f, 0.02f, 0.0f);
    lifetimeSeconds = 1.0f;
    // Zero amplitudes switch turbulence off whatever the frequencies.
    SetTurbulence(*this, {{0.1f, 0.1f, 0.1f}, {1.5f, 1.5f, 1.0f}}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    SetStartSpeed(*this, 0.01f, 0.05f);
    minTemplate.speedChange = 0.0f;
    maxTemplate.speedChange = 0.0f;
    gravity = 0.1f;
    SetColor(*this, 1.0f, 0.4f, 0.1f);
    spawnRate = 40.0f;
}

void _emitter::SetTypeFire() {
    focus = 8.0f;
    SetSpawnBox(*this, 2.0f, 2.0f, 0.0f);
    lifetimeSeconds = 1.0f;
    SetTurbulence(*this, {{0.1f, 0.1f, 0.0f}, {0.2f, 0.2f, 0.0f}}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    SetStartSpeed(*this, 0.1f, 0.2f);
    // Speed grows with age: after one second the 0.1 to 0.2 start has become 0.2 to 0.5 per step.
    minTemplate.speedChange = 0.1f;
    maxTemplate.speedChange = 0.3f;
    sizeAtBirth = 2.5f;
    sizeAtDeath = 1.0f;
    SetColor(*this, 2.0f, 0.8f, 0.2f);
    spawnRate = 100.0f;
}

void _emitter::SetTypeSmoke() {
    // The focus lies 19 units down the node's Y axis, so smoke fans out from it: offset (2.4, 0,
    // 0) gives direction (2.4, 19, 0) normalized.
    focus = -19.0f;
    SetSpawnBox(*this, 2.4f, 2.4f, 2.0f);
    lifetimeSeconds = 4.0f;
    SetTurbulence(*this, {{0.05f, 0.05f, 0.0f}, {1.1f, 1.1f, 0.0f}}, {{0.02f, 0.02f, 0.0f}, {0.04f, 0.04f, 0.001f}});
    SetStartSpeed(*this, 0.01f, 0.2f);
    minTemplate.speedChange = -0.001f;
    maxTemplate.speedChange = -0.002f;
    sizeAtBirth = 2.1f;
    sizeAtDeath = 20.0f;
    SetColor(*this, 0.4f, 0.4f, 0.4f);
    spawnRate = 40.0f;
}

void _emitter::ApplySootPreset() {
    focus = 100.0f;
    SetSpawnBox(*this, 2.1f, 2.1f, 0.0f);
    lifetimeSeconds = 3.0f;
    SetTurbulence(*this, {{0.1f, 0.1f, 0.1f}, {2.5f, 2.5f, 2.0f}}, {{0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f}});
    SetStartSpeed(*this, 0.05f, 0.1f);
    // The minimum is not set here, so it keeps whatever it held before.
    maxTemplate.speedChange = 0.1f;
    SetColor(*this, 2.0f, 0.8f, 0.2f);
    spawnRate = 30.0f;
}

} // namespace QXC

#pragma once
// The ring-buffer particle system of the earlier 3.x scenes, which the GPU emitter derives
// from: up to 1023 live particles in a ring of 1024 records, advanced in fixed 0.025-second
// steps (at most five per call) with turbulence along a per-particle frame, and a render list
// rebuilt after the steps. Presets set its own spawn and motion parameters. Every instance
// draws from one process-wide seed. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "dx11tests/animated_emitter.h"

namespace QXC {

// One particle of the ring; 27 floats.
struct RingParticle {
    Vector3 position;
    // World units per step.
    Vector3 velocity;
    // Orthonormal frame: the direction d and two axes across it.
    Vector3 axisE;
    Vector3 axisC;
    Vector3 direction;
    // Seconds; the largest float marks a slot that never lived.
    float ageSeconds = 3.4028235e38f;
    float turbulencePhases[3] = {0.0f, 0.0f, 0.0f};
    float turbulenceFrequencies[3] = {0.0f, 0.0f, 0.0f};
    float turbulenceAmplitudes[3] = {0.0f, 0.0f, 0.0f};
    float startSpeed = 0.0f;
    // Per second of age.
    float speedChange = 0.0f;
};
static_assert(sizeof(RingParticle) == 27 * sizeof(float));

class _emitter : public AnimatedEmitter {
public:
    static constexpr std::uint32_t kRingSize = 1024;
    static constexpr std::uint32_t kMaxLive = kRingSize - 1;
    static constexpr std::uint32_t kRenderRecordCount = 4096;
    static constexpr float kStepSeconds = 0.025f;
    static constexpr int kMaxSteps = 5;

    _emitter(const std::string& name, ObjectType type, Node* parent, Object* userData);

    // The pool is the ring; nothing to add.
    void SetParticleCount(std::int32_t count) override;
    // Steps due since the last call (the time difference taken unsigned, so a time going back
    // runs five steps), each emitting rate / 40 particles and moving every live one; then the
    // render list of the ring's live records. With a rate track the rate is scaled by the
    // track's value, clipped to at most 1. No step due: the render list stays.
    void Simulate(std::uint32_t timeMs) override;
    // The render list keeps ring order.
    void SortByDepth(const Camera& camera) override;
    void SetApertureX(float value) override;
    void SetApertureY(float value) override;
    // Presets of spawn area, focus, lifetime, turbulence, speed, gravity, sizes, colour and
    // rate; the emitter type stays.
    void SetTypeSpark() override;
    void SetTypeFire() override;
    void SetTypeSmoke() override;
    // The soot preset and, when the source emitter has a rate track, that track read again.
    void InitAsSootEmitter(Node& emitter) override;
    // Prepares resources for drawing once the scene is loaded; nothing here.
    virtual void Process() {}

    void ApplySootPreset();
    // A new particle in the record: spawn position in the aperture box, direction towards (or,
    // without a positive focus, away from) the focus point on the node's Y axis, and random
    // speed and turbulence between the templates.
    void SpawnParticle(RingParticle& particle);

    std::vector<RingParticle> ring;
    // The first kMaxLive at most are filled; read up to the Emitter's live count.
    std::vector<EmitterRenderRecord> ringRenderRecords;
    // Lower and upper ends of the random turbulence frequencies and amplitudes, start speed
    // and speed change of a new particle.
    RingParticle minTemplate;
    RingParticle maxTemplate;
    // Added to every particle's velocity each step.
    Vector3 drift{0.08f, 0.0f, 0.0f};
    // Half extents of the spawn box along the node's X, Z and Y axes.
    float spawnApertureX = 0.0f;
    float spawnApertureZ = 0.0f;
    float spawnApertureY = 0.0f;
    float focus = 1.0f;
    float lifetimeSeconds = 1.0f;
    // Particles per second.
    float spawnRate = 1.0f;
    float gravity = 0.0f;
    float sizeAtBirth = 1.0f;
    float sizeAtDeath = 1.0f;
    // Next slot to write and oldest live slot.
    std::uint32_t head = 0;
    std::uint32_t tail = 0;
    std::uint32_t ringLiveCount = 0;
    float spawnAccumulator = 0.0f;
    float stepAccumulatorSeconds = 0.0f;
    std::uint32_t lastTimeMs = 0;
    std::uint32_t previousTimeMs = 0;
};

// Adds the frame time to the emitter's step accumulator; below one step keeps it and gives 0,
// otherwise clears it (the remainder is dropped) and gives trunc(sum / 0.025) + 1, at most 5.
int EmitterParticleSteps(_emitter& emitter, float frameSeconds);

// The seed that every ring-buffer emitter draws from; 0 at process start.
int& RingEmitterSeed();

} // namespace QXC

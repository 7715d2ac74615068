#pragma once
// One particle of the CPU emitter, and the record per live particle that the renderer reads.

#include <cstdint>

#include "qxc/vector.h"

namespace QXC {

// 12 floats per live particle, in this order.
struct EmitterRenderRecord {
    Vector3 position;
    // 1 at birth down to 0 at the end of life.
    float fade = 0.0f;
    Vector3 velocity;
    // The phase for the CPU emitter, the size for the ring-buffer emitter.
    float phaseOrSize = 0.0f;
    // Left at (0, 0, 0, 1) by the ring-buffer emitter.
    Vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
};
static_assert(sizeof(EmitterRenderRecord) == 48);

enum EmitterType : std::int32_t {
    EMITTER_SPARK = 0,
    EMITTER_FIRE = 1,
    EMITTER_SMOKE = 2,
    EMITTER_STEAM = 3,
};

class Particle {
public:
    virtual ~Particle() = default;

    // Dead: lifetime -1, age 0, no velocity, at the origin.
    virtual void Reset();
    // velocity += acceleration × seconds.
    virtual void Accelerate(float seconds, const Vector3& acceleration);
    // position += velocity × seconds.
    virtual void Move(float seconds);
    // lifetime >= age; a particle whose age equals its lifetime is still alive.
    virtual bool IsAlive() const;
    // age > lifetime.
    virtual bool IsDead() const;
    // Fraction of (age × 0.00005 + start phase): one cycle per 20 000 ms of age.
    virtual float GetPhase() const;

    // In [0, 1), drawn at emission.
    float startPhase = 0.0f;
    float lifetimeMs = -1.0f;
    float ageMs = 0.0f;
    // World units per second.
    Vector3 velocity;
    // World space.
    Vector3 position;
    Vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace QXC

/*
 * Holds one particle's age, motion and cyclic phase; a reset particle is dead because its lifetime
 * of -1 lies below age 0.
 */
#include "dx11tests/particle.h"

#include <cmath>

namespace QXC {

void Particle::Reset() {
    lifetimeMs = -1.0f;
    ageMs = 0.0f;
    velocity = Vector3();
    position = Vector3();
}

void Particle::Accelerate(float seconds, const Vector3& acceleration) {
    velocity += acceleration * seconds;
}

void Particle::Move(float seconds) {
    position += velocity * seconds;
}

bool Particle::IsAlive() const {
    return lifetimeMs >= ageMs;
}

bool Particle::IsDead() const {
    return ageMs > lifetimeMs;
}

float Particle::GetPhase() const {
    // One cycle takes 20000 ms, as 20000 × 0.00005 = 1.
    const float phase = ageMs * 0.00005f + startPhase;
    return phase - std::floor(phase);
}

} // namespace QXC

/*
 * Steps a pool of particles on the CPU and packs the render records of the live ones at the front
 * of renderRecords. SetTime leads to Simulate, which first gets the frame time and the number of
 * due particles from Update, then steps, emits and records in one pass. SetCamera sorts the packed
 * records and so has to follow SetTime in each frame. Records from liveCount on are leftovers.
 * Random draws advance the emitter's own seed, so their order is part of the result.
 */
#include "dx11tests/emitter.h"

#include <algorithm>
#include <cmath>

#include "dx11tests/emitter_random.h"
#include "qxc/camera.h"
#include "qxc/math_utils.h"

namespace QXC {

namespace {

// Emitters constructed in this process.
int g_emitterCount = 0;

} // namespace

// The first emitter gets seed 0, the next 1, and so on: emitters differ from each other, but a run
// that constructs them in the same order repeats the same particles.
Emitter::Emitter(const std::string& name, ObjectType objectType, Node* parent, Object* userData)
    : EmitterNode(name, objectType, parent, userData), seed(g_emitterCount++) {}

Emitter::~Emitter() = default;

void Emitter::ResetToStart() {
    if (running) {
        return;
    }
    running = true;
    liveCount = 0;
    for (const auto& particle : particles) {
        particle->Reset();
    }
    // The negative time marks that no update has happened, which makes the next frame time 0
    // instead of the whole time since the animation began.
    lastUpdateTimeMs = -1.0f;
    emissionAccumulator = 0.0f;
}

void Emitter::SetTime(std::uint32_t timeMs) {
    Simulate(timeMs);
}

void Emitter::SetCamera(Camera* camera) {
    if (camera) {
        SortByDepth(*camera);
    }
}

// A count of zero or less is stored but adds nothing.
void Emitter::SetParticleCount(std::int32_t count) {
    particleCount = count;
    if (count <= 0) {
        return;
    }
    const auto added = static_cast<std::size_t>(count);
    particles.reserve(particles.size() + added);
    for (std::size_t i = 0; i < added; ++i) {
        particles.push_back(std::make_unique<Particle>());
    }
    // Grows in step with the pool, which keeps the record index in Simulate within bounds even
    // when every particle is alive.
    renderRecords.resize(renderRecords.size() + added);
}

std::int32_t Emitter::Update(float timeMs) {
    if (!running) {
        return 0;
    }
    const float elapsedMs = timeMs - lastUpdateTimeMs;
    frameMs = lastUpdateTimeMs < 0.0f || elapsedMs < 0.0f ? 0.0f : elapsedMs;
    frameSeconds = frameMs / 1000.0f;
    // Read before the time advances: a rate track is seen at the previous frame's time.
    const float rate = GetRate();
    lastUpdateTimeMs = timeMs;
    currentTimeSeconds = timeMs / 1000.0f;
    // The fraction is carried over so that low rates still emit. Rate 3000 at 20 ms frames gives
    // 0.3 per frame; the fourth frame reaches 1.2, emits one particle and carries 0.2.
    const double due = emissionAccumulator + static_cast<double>(rate) * frameSeconds / 200.0;
    const double whole = std::trunc(due);
    emissionAccumulator = static_cast<float>(due - whole);
    return static_cast<std::int32_t>(whole);
}

void Emitter::Simulate(std::uint32_t timeMs) {
    // Has to run before the loop, because StepParticle uses the frameMs and frameSeconds set here.
    std::int32_t due = Update(static_cast<float>(timeMs));
    liveCount = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        Particle& particle = *particles[i];
        if (particle.IsAlive()) {
            StepParticle(particle);
        }
        // Particles still due when no dead slot is left are dropped, since only the fraction below
        // one is carried to the next frame.
        if (particle.IsDead() && due > 0) {
            EmitParticle(particle);
            --due;
        }
        if (!particle.IsAlive()) {
            continue;
        }
        EmitterRenderRecord& record = renderRecords[liveCount++];
        record.position = particle.position;
        // A particle with lifetime 0 and age 0 counts as alive, and the division would be 0 / 0.
        // Otherwise, age 500 of 2000 ms gives 0.75.
        record.fade = particle.lifetimeMs == 0.0f ? 0.0f
                                                  : std::clamp(1.0f - particle.ageMs / particle.lifetimeMs, 0.0f, 1.0f);
        record.velocity = particle.velocity;
        record.phaseOrSize = particle.GetPhase();
        record.color = particle.color;
    }
}

void Emitter::SortByDepth(const Camera& camera) {
    if (liveCount == 0) {
        return;
    }
    const Vector4& nearPlane = camera.planes[5];
    const Vector3 normal = nearPlane.xyz();
    // The signed plane distance, if the normal has unit length; a scaled normal would still give
    // the same order.
    const auto key = [&](const EmitterRenderRecord& record) { return record.position.dot(normal) + nearPlane.w; };
    const auto live = static_cast<std::ptrdiff_t>(std::min<std::size_t>(liveCount, renderRecords.size()));
    std::sort(renderRecords.begin(), renderRecords.begin() + live,
              [&](const EmitterRenderRecord& a, const EmitterRenderRecord& b) { return key(a) > key(b); });
}

// Draws the phase, then the lifetime, and InitParticleMotion draws speed, azimuth and the two
// offsets. Reordering, adding or removing a draw changes every later particle of this emitter.
void Emitter::EmitParticle(Particle& particle) {
    particle.Reset();
    particle.startPhase = TableRandomRange(seed, 0.0f, 1.0f);
    particle.ageMs = 0.0f;
    const float minLifetime = GetMinInitialLifetime();
    const float maxLifetime = GetMaxInitialLifetime();
    particle.lifetimeMs = TableRandomRange(seed, minLifetime, maxLifetime);
    InitParticleMotion(particle.velocity, particle.position);
}

void Emitter::InitParticleMotion(Vector3& velocity, Vector3& position) {
    const float minSpeed = GetMinInitialVelocity();
    const float maxSpeed = GetMaxInitialVelocity();
    const float speed = TableRandomRange(seed, minSpeed, maxSpeed);
    const float polar = GetMaxAngle() * kDegToRad;
    const float azimuth = TableRandomRange(seed, 0.0f, 360.0f) * kDegToRad;
    // The polar angle is not random, so the directions lie on the surface of a cone about the Y
    // axis: 0 degrees gives straight up, 90 a flat ring.
    const Vector3 local =
        Vector3(-std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)) * speed;
    const Matrix4x4& world = worldTransforms[0];
    // The zero w keeps the node's translation out of the velocity; the position below does include
    // it.
    velocity = (world * Vector4(local, 0.0f)).xyz();

    // Half the aperture to either side: an aperture of 4 gives offsets from -2 up to 2.
    const float ox = TableRandomSigned(seed) * GetApertureX() * 0.5f;
    const float oz = TableRandomSigned(seed) * GetApertureY() * 0.5f;
    if (inward) {
        // A positive product means that velocity and offset have the same sign, so the component
        // is reversed: offset 1.5 with velocity 2 gives -2. The Y component is untouched.
        if (velocity.x * ox > 0.0f) {
            velocity.x = -velocity.x;
        }
        if (velocity.z * oz > 0.0f) {
            velocity.z = -velocity.z;
        }
    }
    position = world.TransformPoint(Vector3(ox, 0.0f, oz));
}

void Emitter::StepParticle(Particle& particle) {
    particle.ageMs += frameMs;
    // The velocity changes before the move, so the new velocity already counts in this frame: from
    // rest, -10 over 0.1 s gives velocity -1 and a move of -0.1.
    particle.Accelerate(frameSeconds, GetAcceleration() + typeAcceleration);
    particle.Move(frameSeconds);
    particle.color = GetColor();
}

Vector4 Emitter::GetColor() {
    if (!alphaTrack) {
        return color;
    }
    // With alpha 0.5, the colour (1, 0.5, 0) becomes (0.5, 0.25, 0) while the fourth component
    // stays 1.
    return Vector4(alpha * color.x, alpha * color.y, alpha * color.z, 1.0f);
}

} // namespace QXC

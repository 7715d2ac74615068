#pragma once
// The CPU particle system of the earlier scenes: a pool of particles emitted at a rate from the
// node's spawn area, stepped once per frame, and the render records of the live ones sorted
// far to near. The parameters come from the ten getters, which derived emitters supply. The
// scene's animation calls SetTime (simulation) and then SetCamera (sort) once per frame. Test
// thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dx11tests/particle.h"
#include "qxc/emitter_node.h"
#include "qxc/mesh.h"

namespace QXC {

class Camera;

class Emitter : public EmitterNode {
public:
    static constexpr int kBatchCount = 20;
    static constexpr int kParticlesPerBatch = 50;

    // Stopped, no particles. The seed is the number of emitters constructed before this one.
    Emitter(const std::string& name, ObjectType type, Node* parent, Object* userData);
    ~Emitter() override;

    // Starts a stopped emitter: running, no live particles, every particle reset, no update
    // yet, nothing carried. A running emitter is left as it is.
    void ResetToStart() override;
    // Simulate at the animation time.
    void SetTime(std::uint32_t timeMs) override;
    // SortByDepth with the camera; nothing without one.
    void SetCamera(Camera* camera) override;

    // Appends `count` dead particles and as many render records; the pool only grows.
    virtual void SetParticleCount(std::int32_t count);
    // One frame: steps the live particles, emits into dead ones what Update says is due (a
    // particle that dies in its step may be re-emitted at once, a new one is not stepped) and
    // writes the render records of the live ones in pool order.
    virtual void Simulate(std::uint32_t timeMs);
    // Sorts the live render records by distance in front of the camera's near plane, farthest
    // first.
    virtual void SortByDepth(const Camera& camera);
    // Advances the frame time to `timeMs` and returns how many particles are due; 0 and no
    // change while stopped. A first update or a time going back gives a frame time of 0.
    virtual std::int32_t Update(float timeMs);
    virtual void EmitParticle(Particle& particle);
    // The start velocity (at the maximum angle from the node's Y axis, random about it) and
    // position (random in the aperture, in the node's XZ plane) in world space.
    virtual void InitParticleMotion(Vector3& velocity, Vector3& position);
    virtual void StepParticle(Particle& particle);

    // Emission rate: a frame of s seconds emits rate × s / 200 particles.
    virtual float GetRate() = 0;
    // Degrees.
    virtual float GetMaxAngle() = 0;
    virtual float GetApertureX() = 0;
    virtual float GetApertureY() = 0;
    virtual float GetMinInitialVelocity() = 0;
    virtual float GetMaxInitialVelocity() = 0;
    // Milliseconds.
    virtual float GetMinInitialLifetime() = 0;
    virtual float GetMaxInitialLifetime() = 0;
    virtual Vector3 GetAcceleration() = 0;
    // The stored colour; with an alpha track its red, green and blue times the node's alpha,
    // alpha 1.
    virtual Vector4 GetColor();

    // Meshes the renderer gives up to 50 live particles each.
    Mesh particleBatches[kBatchCount];
    EmitterType type = EMITTER_SPARK;
    // Valid render records after the last simulation.
    std::uint32_t liveCount = 0;
    int seed;
    bool running = false;
    // Fire: horizontal start velocity points back at the emitter's centre line.
    bool inward = false;
    // -1 before the first update.
    float lastUpdateTimeMs = -1.0f;
    // Where tracks are evaluated.
    float currentTimeSeconds = -0.001f;
    float frameMs = 0.0f;
    float frameSeconds = 0.0f;
    // The fraction of a particle carried to the next frame.
    float emissionAccumulator = 0.0f;
    // Added to the parameter acceleration.
    Vector3 typeAcceleration;
    Vector4 color{0.0f, 0.0f, 0.0f, 1.0f};
    // The last value given to SetParticleCount.
    std::int32_t particleCount = 0;
    std::vector<std::unique_ptr<Particle>> particles;
    // One per particle.
    std::vector<EmitterRenderRecord> renderRecords;
};

} // namespace QXC

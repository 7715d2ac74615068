// A particle emitter of the scene (object type 9): a node with its own JSON parameter file whose
// particles are simulated on the processor with a fixed time step and a table-driven random
// sequence, so that the same parameters and animation times give bit-identical particles.
// Storage is a ring of max_particle_count slots sized when the parameters are read or at Init;
// nothing is allocated per update. Owned by the scene; used on the test thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/node.h"
#include "qxc/vector.h"
#include "scene5/flipbook.h"

namespace QXC {
struct KeyframeNode;
}  // namespace QXC

namespace VTRL {

class ParticleSystem;

// One storage slot.
struct Particle
{
    const QXC::Matrix4x4* owner = nullptr;  // the emitter's current transform
    float base_size = 0.0f;
    QXC::Matrix4x4 orientation;  // the emitter's orientation at emission
    QXC::Vector3 turbulence_frequency;
    QXC::Vector3 turbulence_amplitude;
    QXC::Vector3 turbulence_phase;
    float lifespan = 0.0f;  // seconds
    float age = 0.0f;       // seconds since emission
    QXC::Vector3 position;
    QXC::Vector3 velocity;
    float angular_velocity = 0.0f;  // degrees per step
    uint32_t flipbook_frame = 0;
    float opacity = 0.0f;
    QXC::Vector4 reserved_vector{0.0f, 0.0f, 0.0f, 1.0f};
    float size = 0.0f;
    float rotation = 0.0f;  // degrees
    float reserved = 0.0f;
    QXC::Vector4 uv_rectangle;  // offset x, offset y, size x, size y
    float sort_depth = 0.0f;
};

// Four points (x, y) sorted by x.
using ParticleCurve = QXC::Vector2[4];

// Below x0 y0, at or above x3 y3, linear in between; 0 for NaN.
float EvaluateCurve(const ParticleCurve& curve, float x);
// amplitude * sin(((t * frequency + phase) * 2) * 3.1415925) per component.
QXC::Vector3 TurbulenceOffset(const Particle& particle, float t);

class ParticleEmitter : public QXC::Node
{
public:
    static constexpr uint32_t kMaxParticleCount = 5000;
    static constexpr float kDefaultStepRate = 48.0f;

    // Seeds the random state with the number of emitters in the system's list (none: 0) and sets
    // the defaults. The system may be null.
    ParticleEmitter(ParticleSystem* system, const std::string& name, QXC::Node* parent, QXC::Object* user_data);
    // Leaves the system's list unless the system detached its emitters.
    ~ParticleEmitter() override;

    // The parameter keys, read or written in file order.
    void Serialize(QXC::JsonSerializer& serializer) override;
    // "emitters/" + name + ".json".
    std::string GetParameterFilename() override;
    void Persist(const std::string&) override {}

    // Clamps roundness, additive and shade factors to [0, 1], raises the non-negative values to
    // 0 and replaces a step rate that is not finite and positive by 48 (logged); derives the step.
    void ValidateParameters();
    // The defaults: 1000 slots, a 4 x 4 flipbook, no textures, no track rate override.
    void SetDefaults();
    // Fresh state, storage sized to the max count, ring emptied; reads "<name>_rate_track" when
    // the emitter's system has a scene.
    void Init();
    // All alive bits clear; next slot, ring start, ring length, pending emissions, accumulator 0.
    void Reset();
    // Simulates the fixed steps up to the animation time (ms).
    void Update(int32_t time_ms);

    // One block of the particle state file, appended as 32-bit words.
    void WriteState(std::vector<uint32_t>& words) const;
    // Number of words of this emitter's block when its storage holds `count` particles.
    static size_t StateBlockWords(uint32_t count);

    // For the system's render and the state files.
    uint32_t GetMaxParticleCount() const { return m_max_particle_count; }
    uint32_t GetRingStart() const { return m_ring_start; }
    uint32_t GetRingLength() const { return m_ring_length; }
    uint32_t GetNextSlot() const { return m_next_slot; }
    uint32_t GetLiveCount() const { return m_live_count; }
    uint32_t GetStep() const { return m_step; }
    float GetStepSeconds() const { return m_step_seconds; }
    float GetStepRate() const { return m_step_rate; }
    int32_t GetLastUpdateTime() const { return m_last_update_time; }
    uint32_t GetTimeRemainder() const { return m_time_remainder; }
    float GetAccumulator() const { return m_accumulator; }
    bool IsFresh() const { return m_fresh; }
    bool IsAlive(uint32_t slot) const { return slot < m_alive.size() && m_alive[slot]; }
    const std::vector<Particle>& GetParticles() const { return m_particles; }
    // The renderer writes the sort depth.
    std::vector<Particle>& GetParticles() { return m_particles; }
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    ParticleSystem* GetSystem() const { return m_system; }
    void DetachFromSystem() { m_system = nullptr; }
    bool HasRateTrack() const { return m_rate_track != nullptr; }
    const std::string& GetColorTextureName() const { return m_color_texture_name; }
    const std::string& GetNormalTextureName() const { return m_normal_texture_name; }
    const Flipbook& GetFlipbook() const { return m_flipbook; }

    // Parameters, in the order of the state file.
    float emit_rate = 1.0f;
    float lifespan_min = 5.0f;
    float lifespan_max = 5.0f;
    float base_size_min = 1.0f;
    float base_size_max = 1.0f;
    float focus_distance = 10.0f;
    float emit_velocity_min = 1.6f;
    float emit_velocity_max = 1.6f;
    float emit_rotation_min = -20.6f;
    float emit_rotation_max = 20.6f;
    float angular_velocity_min = -10.6f;
    float angular_velocity_max = 10.6f;
    QXC::Vector3 aperture{0.3f, 0.3f, 0.3f};
    QXC::Vector3 turbulence_frequency_min{1.0f, 1.0f, 1.0f};
    QXC::Vector3 turbulence_frequency_max{1.0f, 1.0f, 1.0f};
    QXC::Vector3 turbulence_amplitude_min{3.0f, 3.0f, 3.0f};
    QXC::Vector3 turbulence_amplitude_max{3.0f, 3.0f, 3.0f};
    QXC::Vector3 gravity;
    QXC::Vector3 wind_velocity;
    float air_resistance = 1.0f;
    float external_velocity_inheritance = 0.0f;
    ParticleCurve size_curve{};
    ParticleCurve opacity_curve{};
    float additive_factor = 0.0f;
    float roundness = 0.0f;
    float shade_factor = 0.0f;
    float base_opacity = 1.0f;
    bool flipbook_randomize_start_frame = true;
    // Emission follows emit_rate instead of the rate track when set.
    bool rate_override = false;

private:
    friend class ParticleStateReader;

    void SizeStorage(uint32_t count);
    void EmitParticle(uint32_t slot);
    void StepParticle(Particle& particle);
    float Random();

    QXC::Matrix4x4 m_current_transform;
    uint32_t m_id = 0;
    QXC::Matrix4x4 m_orientation;
    QXC::Vector3 m_emitter_velocity;
    std::vector<Particle> m_particles;
    std::vector<bool> m_alive;
    Flipbook m_flipbook;
    ParticleSystem* m_system;
    QXC::KeyframeNode* m_rate_track = nullptr;  // owned
    uint32_t m_max_particle_count = 1000;
    uint32_t m_next_slot = 0;
    uint32_t m_live_count = 0;
    uint32_t m_ring_start = 0;
    uint32_t m_ring_length = 0;
    bool m_fresh = true;
    int32_t m_random_state = 0;
    float m_track_rate = 0.0f;
    float m_step_rate = kDefaultStepRate;
    uint32_t m_step = 20;
    float m_step_seconds = 0.02f;
    int32_t m_last_update_time = 0;
    uint32_t m_time_remainder = 0;
    int32_t m_pending_emissions = 0;
    float m_accumulator = 0.0f;
    QXC::Matrix4x4 m_previous_transform;
    std::string m_color_texture_name;
    std::string m_normal_texture_name;
};

}  // namespace VTRL

/*
 * Simulates one emitter's particles in fixed steps of whole milliseconds. Update turns the time
 * since its last call into steps and carries the rest over; a step takes in the emitter's
 * transform, emits new particles into a ring of slots, then ages and moves the live ones. Birth
 * values are drawn between min and max settings through a single random state, so the order of the
 * draws is part of the result. Settings come from SetDefaults or Serialize, and ValidateParameters
 * derives the step length from them. Init belongs after the owning system has been given its
 * scene, because the rate track is read from there.
 */
#include "scene5/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"
#include "qxc/scene_handler.h"
#include "scene5/particle_system.h"
#include "scene5/scene_log.h"

namespace VTRL {

namespace {

constexpr float kPi = 3.1415925f;
// Steps longer than this would overflow the millisecond clock.
constexpr double kMaxStep = 0x7FFFFFFF;

// This form returns exactly a at r = 0 and exactly b at r = 1. It also works when a is larger than
// b, so the min and max settings need no ordering.
float Lerp(float a, float b, float r)
{
    return (1.0f - r) * a + r * b;
}

// One r serves the three components, so the result lies on the straight line between a and b and
// not anywhere in the box they span.
QXC::Vector3 Lerp(const QXC::Vector3& a, const QXC::Vector3& b, float r)
{
    return {Lerp(a.x, b.x, r), Lerp(a.y, b.y, r), Lerp(a.z, b.z, r)};
}

void RaiseToZero(float& value)
{
    value = std::max(value, 0.0f);
}

void RaiseToZero(QXC::Vector3& value)
{
    RaiseToZero(value.x);
    RaiseToZero(value.y);
    RaiseToZero(value.z);
}

void ClampUnit(float& value)
{
    value = std::clamp(value, 0.0f, 1.0f);
}

QXC::Vector3 Translation(const QXC::Matrix4x4& m)
{
    return {m[12], m[13], m[14]};
}

// The matrix with its three axis rows normalised and its last row (0, 0, 0, 1).
QXC::Matrix4x4 Orientation(const QXC::Matrix4x4& m)
{
    QXC::Matrix4x4 out = m;
    for (int row = 0; row < 3; ++row) {
        QXC::Vector3 axis(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]);
        axis.Normalize();
        out[row * 4] = axis.x;
        out[row * 4 + 1] = axis.y;
        out[row * 4 + 2] = axis.z;
    }
    // Without a translation, TransformPoint only turns an offset and does not move it.
    // StepParticle relies on this when it rotates the turbulence.
    out[12] = 0.0f;
    out[13] = 0.0f;
    out[14] = 0.0f;
    out[15] = 1.0f;
    return out;
}

QXC::Vector3 TransformPoint(const QXC::Matrix4x4& m, const QXC::Vector3& p)
{
    return QXC::Vector3(m * QXC::Vector4(p, 1.0f));
}

void SetCurveDefaults(ParticleCurve& curve)
{
    // The curve rises to 1 over the first third of a life, holds, and falls back to 0 over the
    // last third.
    curve[0] = {0.0f, 0.0f};
    curve[1] = {0.33f, 1.0f};
    curve[2] = {0.66f, 1.0f};
    curve[3] = {1.0f, 0.0f};
}

void SerializeCurve(QXC::JsonSerializer& serializer, const char* prefix, ParticleCurve& curve)
{
    for (int i = 0; i < 4; ++i) {
        // The keys are the prefix and the point index, such as size_curve_0 to size_curve_3.
        const std::string key = prefix + std::to_string(i);
        serializer.Serialize(key.c_str(), curve[i]);
    }
}

}  // namespace

// Linear interpolation through four points whose x values must ascend; outside them the end values
// hold. With the default curve, x = 0.165 lies in the first segment and gives (0.165 * 1 + 0.165 *
// 0) / 0.33 = 0.5.
float EvaluateCurve(const ParticleCurve& curve, float x)
{
    if (x < curve[0].x)
        return curve[0].y;
    if (x >= curve[3].x)
        return curve[3].y;
    for (int i = 0; i < 3; ++i) {
        // Earlier tests have established x >= curve[i].x, so a segment that matches has a width
        // above zero and the division is defined. Two points with the same x are passed over and
        // act as a jump.
        if (x < curve[i + 1].x) {
            return ((x - curve[i].x) * curve[i + 1].y + (curve[i + 1].x - x) * curve[i].y) /
                   (curve[i + 1].x - curve[i].x);
        }
    }
    return 0.0f;
}

// A sine per axis, with frequency in cycles per second and phase in whole turns. For frequency 1,
// phase 0.25 and t = 0 the argument is half of pi, so the offset equals the amplitude.
QXC::Vector3 TurbulenceOffset(const Particle& particle, float t)
{
    const QXC::Vector3& f = particle.turbulence_frequency;
    const QXC::Vector3& p = particle.turbulence_phase;
    const QXC::Vector3& a = particle.turbulence_amplitude;
    return {a.x * std::sin(((t * f.x + p.x) * 2.0f) * kPi), a.y * std::sin(((t * f.y + p.y) * 2.0f) * kPi),
            a.z * std::sin(((t * f.z + p.z) * 2.0f) * kPi)};
}

ParticleEmitter::ParticleEmitter(ParticleSystem* system, const std::string& name, QXC::Node* parent,
                                 QXC::Object* user_data)
    : QXC::Node(name, QXC::OBJECT_EMITTER_9, parent, user_data), m_system(system)
{
    // CreateEmitter adds the emitter to its list only after this constructor has run, so the count
    // read here does not yet include it.
    m_random_state = system ? system->GetEmitterCount() : 0;
    SetDefaults();
}

ParticleEmitter::~ParticleEmitter()
{
    // The system's list holds plain pointers, so the emitter must take itself out before it goes
    // away.
    if (m_system)
        m_system->RemoveEmitter(this);
    QXC::KeyframeNode::Destroy(m_rate_track);
}

std::string ParticleEmitter::GetParameterFilename()
{
    return "emitters/" + GetName() + ".json";
}

// Storage is sized and the parameters are validated at the end, so a new emitter already has a
// non-zero m_step and slots that match its maximum count.
void ParticleEmitter::SetDefaults()
{
    m_step_rate = kDefaultStepRate;
    m_max_particle_count = 1000;
    flipbook_randomize_start_frame = true;
    emit_rate = 1.0f;
    aperture = {0.3f, 0.3f, 0.3f};
    base_size_min = base_size_max = 1.0f;
    focus_distance = 10.0f;
    lifespan_min = lifespan_max = 5.0f;
    gravity = {};
    emit_velocity_min = emit_velocity_max = 1.6f;
    emit_rotation_min = -20.6f;
    emit_rotation_max = 20.6f;
    angular_velocity_min = -10.6f;
    angular_velocity_max = 10.6f;
    air_resistance = 1.0f;
    wind_velocity = {};
    turbulence_frequency_min = turbulence_frequency_max = {1.0f, 1.0f, 1.0f};
    turbulence_amplitude_min = turbulence_amplitude_max = {3.0f, 3.0f, 3.0f};
    external_velocity_inheritance = 0.0f;
    SetCurveDefaults(size_curve);
    SetCurveDefaults(opacity_curve);
    additive_factor = roundness = shade_factor = 0.0f;
    base_opacity = 1.0f;
    m_color_texture_name.clear();
    m_normal_texture_name.clear();
    m_flipbook.SetupWholeSheet(4, 4, 1.0f);
    m_track_rate = 0.0f;
    rate_override = false;
    SizeStorage(m_max_particle_count);
    ValidateParameters();
}

// Brings the settings into range and recomputes m_step and m_step_seconds from m_step_rate. Update
// calls it too, so a setting changed directly between frames takes effect with the next Update.
void ParticleEmitter::ValidateParameters()
{
    ClampUnit(roundness);
    ClampUnit(additive_factor);
    ClampUnit(shade_factor);
    RaiseToZero(lifespan_min);
    RaiseToZero(lifespan_max);
    RaiseToZero(base_size_min);
    RaiseToZero(base_size_max);
    RaiseToZero(air_resistance);
    RaiseToZero(base_opacity);
    RaiseToZero(aperture);
    RaiseToZero(turbulence_frequency_min);
    RaiseToZero(turbulence_frequency_max);
    RaiseToZero(turbulence_amplitude_min);
    RaiseToZero(turbulence_amplitude_max);
    // The finite test also catches NaN, which would pass the <= comparison and then reach the
    // conversion to an integer.
    if (!std::isfinite(m_step_rate) || m_step_rate <= 0.0f) {
        SceneLog("ParticleEmitter %s: step_rate %f is not a positive number, using %.0f", GetName().c_str(),
                 static_cast<double>(m_step_rate), static_cast<double>(kDefaultStepRate));
        m_step_rate = kDefaultStepRate;
    }
    // The step is cut to whole milliseconds: a rate of 60 gives 16.67, so 16 ms and 0.016 s. A
    // rate of 2000 gives 0.5, cut to 0 and raised to 1 ms, because Update divides by m_step. The
    // cap keeps very small rates within the integer's range.
    const double step = std::min(std::trunc(static_cast<double>(1000.0f / m_step_rate)), kMaxStep);
    m_step = std::max(1u, static_cast<uint32_t>(step));
    m_step_seconds = static_cast<float>(m_step) * 0.001f;
}

// Keeps the particle and alive vectors at the same length. Existing particles are overwritten,
// even when the size does not change.
void ParticleEmitter::SizeStorage(uint32_t count)
{
    m_particles.assign(count, Particle{});
    m_alive.assign(count, false);
}

// Empties the ring but leaves the particle data, the random state and the clock as they are.
void ParticleEmitter::Reset()
{
    std::fill(m_alive.begin(), m_alive.end(), false);
    m_next_slot = 0;
    m_ring_start = 0;
    m_ring_length = 0;
    m_pending_emissions = 0;
    m_accumulator = 0.0f;
}

// One routine for both directions. Writing validates first, so the file receives values in range;
// reading validates last, so the step length follows the step rate just read.
void ParticleEmitter::Serialize(QXC::JsonSerializer& serializer)
{
    const bool writing = serializer.writing;
    if (writing)
        ValidateParameters();
    serializer.Serialize("step_rate", m_step_rate);
    // Read as a signed number and compared unsigned, so that -1 gives the largest storage.
    int max_count = static_cast<int>(m_max_particle_count);
    serializer.Serialize("max_particle_count", max_count);
    if (!writing) {
        m_max_particle_count = std::min(static_cast<uint32_t>(max_count), kMaxParticleCount);
        // The ring indices belong to the old size, so a new maximum count needs new storage and an
        // empty ring together.
        SizeStorage(m_max_particle_count);
        Reset();
    }
    serializer.Serialize("flipbook_randomize_start_frame", flipbook_randomize_start_frame);
    serializer.Serialize("emit_rate", emit_rate);
    serializer.Serialize("aperture", aperture);
    serializer.Serialize("base_size_min", base_size_min);
    serializer.Serialize("base_size_max", base_size_max);
    serializer.Serialize("focus_distance", focus_distance);
    serializer.Serialize("lifespan_min", lifespan_min);
    serializer.Serialize("lifespan_max", lifespan_max);
    serializer.Serialize("gravity", gravity);
    serializer.Serialize("emit_velocity_min", emit_velocity_min);
    serializer.Serialize("emit_velocity_max", emit_velocity_max);
    serializer.Serialize("emit_rotation_min", emit_rotation_min);
    serializer.Serialize("emit_rotation_max", emit_rotation_max);
    serializer.Serialize("angular_velocity_min", angular_velocity_min);
    serializer.Serialize("angular_velocity_max", angular_velocity_max);
    serializer.Serialize("air_resistance", air_resistance);
    serializer.Serialize("wind_velocity", wind_velocity);
    serializer.Serialize("turbulence_frequency_min", turbulence_frequency_min);
    serializer.Serialize("turbulence_frequency_max", turbulence_frequency_max);
    serializer.Serialize("turbulence_amplitude_min", turbulence_amplitude_min);
    serializer.Serialize("turbulence_amplitude_max", turbulence_amplitude_max);
    serializer.Serialize("external_velocity_inheritance", external_velocity_inheritance);
    SerializeCurve(serializer, "size_curve_", size_curve);
    SerializeCurve(serializer, "opacity_curve_", opacity_curve);
    serializer.Serialize("additive_factor", additive_factor);
    serializer.Serialize("roundness", roundness);
    serializer.Serialize("shade_factor", shade_factor);
    serializer.Serialize("base_opacity", base_opacity);
    // The names used for drawing live in the system. They are copied in before the two calls below
    // and, on reading, copied back after them, so with several emitters in a system the one read
    // last decides.
    if (m_system) {
        m_color_texture_name = m_system->color_texture_name;
        m_normal_texture_name = m_system->normal_texture_name;
    }
    serializer.Serialize("color_texture_filename", m_color_texture_name);
    serializer.Serialize("normal_texture_filename", m_normal_texture_name);
    if (!writing && m_system) {
        m_system->color_texture_name = m_color_texture_name;
        m_system->normal_texture_name = m_normal_texture_name;
    }
    m_flipbook.Serialize(serializer);
    if (!writing)
        ValidateParameters();
}

void ParticleEmitter::Init()
{
    m_fresh = true;
    SizeStorage(m_max_particle_count);
    Reset();
    // The old track is released first, so Init can run again without leaking it. If no track
    // follows, Update takes emit_rate.
    QXC::KeyframeNode::Destroy(m_rate_track);
    m_rate_track = nullptr;
    if (m_system && m_system->GetScene())
        m_system->GetScene()->ReadAnimation(m_rate_track, GetName() + "_rate_track");
}

// EmitParticle takes the result as a number from 0 to 1. The state behind it is stored by
// WriteState, so a restored emitter continues from the same point.
float ParticleEmitter::Random()
{
    return QXC::TableRandom(m_random_state);
}

// Advances the simulation to time_ms. With 16 ms steps, 40 ms since the last call and 10 ms left
// over make 50: three steps run and 2 ms are kept.
void ParticleEmitter::Update(int32_t time_ms)
{
    // Subtracting in 64 bits keeps two far apart 32-bit times from overflowing.
    const int64_t since = static_cast<int64_t>(time_ms) - m_last_update_time;
    const int64_t catch_up_limit = static_cast<int64_t>(static_cast<double>(lifespan_max) * 1000.0);
    uint32_t elapsed = 0;
    // After a jump backwards, or one longer than lifespan_max, no step runs; the particles stay as
    // they are and the clock moves to the new time. With a lifespan_max of 5 the limit is 5000 ms.
    if (since < 0 || since > catch_up_limit)
        m_time_remainder = 0;
    else
        elapsed = static_cast<uint32_t>(since);
    elapsed += m_time_remainder;
    ValidateParameters();
    const uint32_t steps = elapsed / m_step;
    // With a maximum count of 0 the storage is empty; emission is then skipped, and with it the
    // remainder by zero.
    const bool storage_ready = !m_particles.empty() && m_particles.size() >= m_max_particle_count;
    const QXC::Matrix4x4& world = worldTransforms[0];

    for (uint32_t i = 1; i <= steps; ++i) {
        // The old position has to be taken before m_current_transform is overwritten, since the
        // emitter's velocity is the difference of the two.
        const QXC::Vector3 previous_position = Translation(m_current_transform);
        m_current_transform = world;
        m_orientation = Orientation(world);
        m_emitter_velocity = (Translation(world) - previous_position) / m_step_seconds;
        if (m_rate_track) {
            QXC::Vector4 value(m_track_rate, 0.0f, 0.0f, 0.0f);
            // Time at the end of this step in seconds: with the last update at 1000 ms and 16 ms
            // steps, step 2 samples at 1.032.
            float time = static_cast<float>(static_cast<double>(i) * m_step + m_last_update_time) / 1000.0f;
            float start = 0.0f;
            QXC::EvaluateTrack(value, m_rate_track, time, start, false);
            m_track_rate = value.x;
        }
        if (storage_ready) {
            m_next_slot %= m_max_particle_count;
            const float rate = (!m_rate_track || rate_override) ? emit_rate : m_track_rate;
            // Fractions of a particle are carried from step to step. At rate 1 and 0.016 s the sum
            // reaches about 1.008 on step 63, one particle is emitted and about 0.008 remains.
            m_accumulator += rate * m_step_seconds;
            if (m_accumulator >= 1.0f) {
                const int32_t count = static_cast<int32_t>(m_accumulator) + m_pending_emissions;
                for (int32_t n = 0; n < count; ++n) {
                    EmitParticle(m_next_slot);
                    m_alive[m_next_slot] = true;
                    ++m_ring_length;
                    m_next_slot = (m_next_slot + 1) % m_max_particle_count;
                }
                m_pending_emissions = 0;
                m_accumulator -= static_cast<float>(count);
            }
            // Emission may have overwritten the oldest slots. With room for 1000 and a length of
            // 1003, the start moves on by 3 and the length returns to 1000.
            if (m_ring_length > m_max_particle_count) {
                m_ring_start = (m_ring_start + m_ring_length % m_max_particle_count) % m_max_particle_count;
                m_ring_length = m_max_particle_count;
            }
        }
        m_live_count = 0;
        // The bounds are copied because the loop changes m_ring_start and m_ring_length while it
        // trims.
        const uint32_t ring = m_ring_length;
        const uint32_t first = m_ring_start;
        for (uint32_t k = 0; k < ring && m_max_particle_count > 0; ++k) {
            const uint32_t slot = (first + k) % m_max_particle_count;
            Particle& particle = m_particles[slot];
            // A particle must have room for the whole step, so its age stays within its lifespan.
            // New particles are stepped here too, in the step that emitted them.
            if (m_alive[slot] && particle.lifespan >= particle.age + m_step_seconds) {
                StepParticle(particle);
                ++m_live_count;
                continue;
            }
            m_alive[slot] = false;
            // Lifespans differ, so a particle can die behind an older live one. It then stays in
            // the ring marked dead; once the older one at the start dies, the same pass trims
            // both.
            if (slot == m_ring_start && m_ring_length > 0) {
                --m_ring_length;
                m_ring_start = (m_ring_start + 1) % m_max_particle_count;
            }
        }
    }
    m_last_update_time = time_ms;
    m_time_remainder = elapsed % m_step;
    m_fresh = false;
    m_previous_transform = world;
}

// Draws stand in a fixed order. Adding, removing or moving one changes the values that later draws
// receive.
void ParticleEmitter::EmitParticle(uint32_t slot)
{
    Particle& p = m_particles[slot];
    p.owner = &m_current_transform;
    p.age = 0.0f;
    p.lifespan = Lerp(lifespan_min, lifespan_max, Random());
    p.base_size = Lerp(base_size_min, base_size_max, Random());
    // The orientation is copied at birth, so turbulence keeps its axes when the emitter turns
    // later.
    p.orientation = m_orientation;
    const float phase_x = Random();
    const float phase_y = Random();
    const float phase_z = Random();
    p.turbulence_phase = {phase_x, phase_y, phase_z};
    // The result is dropped, but the draw still counts: removing it would shift the draws below.
    Random();
    // Spreads births over a rectangle in the emitter's local xz plane. With an aperture of 0.3 and
    // a draw of 0.75 the offset is 0.5 * 0.3 / 2 = 0.075.
    const float offset_x = (2.0f * Random() - 1.0f) * aperture.x / 2.0f;
    const float offset_z = (2.0f * Random() - 1.0f) * aperture.z / 2.0f;
    p.position = TransformPoint(m_current_transform, {offset_x, 0.0f, offset_z});
    QXC::Vector3 y_axis(m_current_transform[4], m_current_transform[5], m_current_transform[6]);
    // Normalising removes the emitter's scale, so focus_distance is a distance in world units.
    // Particles start towards that common point, and a larger distance makes their paths more
    // nearly parallel.
    y_axis.Normalize();
    const QXC::Vector3 focus = Translation(m_current_transform) + y_axis * focus_distance;
    const QXC::Vector3 direction = QXC::Vector3::NormalizedDifference(focus, p.position);
    p.velocity = direction * Lerp(emit_velocity_min, emit_velocity_max, Random()) +
                 m_emitter_velocity * external_velocity_inheritance;
    p.turbulence_frequency = Lerp(turbulence_frequency_min, turbulence_frequency_max, Random());
    p.turbulence_amplitude = Lerp(turbulence_amplitude_min, turbulence_amplitude_max, Random());
    p.rotation = Lerp(emit_rotation_min, emit_rotation_max, Random());
    p.angular_velocity = Lerp(angular_velocity_min, angular_velocity_max, Random());
    p.size = EvaluateCurve(size_curve, 0.0f) * p.base_size;
    p.opacity = EvaluateCurve(opacity_curve, 0.0f);
    // Drawn even when the start frame is fixed, so the flag does not change the random sequence of
    // later particles.
    const float frame = Random();
    p.flipbook_frame = flipbook_randomize_start_frame
                           ? static_cast<uint32_t>((static_cast<float>(m_flipbook.GetCellCount()) + 0.99f) * frame)
                           : 0u;
}

void ParticleEmitter::StepParticle(Particle& p)
{
    const float dt = m_step_seconds;
    const float a = p.age;
    const QXC::Vector3 d = TransformPoint(p.orientation, TurbulenceOffset(p, a) - TurbulenceOffset(p, a - dt));
    // Gravity enters the velocity before the position uses it. Wind and turbulence move the
    // position but are not stored in the velocity, so they do not build up there.
    p.velocity += gravity * dt;
    p.position += (p.velocity + wind_velocity + d) * dt;
    p.rotation += p.angular_velocity;
    // Raising to the power dt makes the loss per second independent of the step length. A
    // resistance of 2 halves the velocity each second, about 0.989 per 0.016 s step, and 1 leaves
    // it unchanged.
    const float f = std::pow(1.0f / air_resistance, dt);
    p.velocity = p.velocity * f;
    p.turbulence_amplitude = p.turbulence_amplitude * f;
    p.angular_velocity *= f;
    const Flipbook::Cell cell = m_flipbook.GetCell(p.flipbook_frame);
    p.uv_rectangle = {cell.u_offset, cell.v_offset, cell.u_scale, cell.v_scale};
    // Update lets only particles through whose lifespan covers another step, so the divisor is
    // above zero and x stays below 1.
    const float x = a / p.lifespan;
    p.size = EvaluateCurve(size_curve, x) * p.base_size;
    p.opacity = EvaluateCurve(opacity_curve, x);
    p.age = a + dt;
}

}  // namespace VTRL

// Particle state files: a header word (the emitter count), then one block per emitter of 124
// words and 50 words per particle slot, all 32-bit little-endian.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "qxc/file.h"
#include "scene5/particle_emitter.h"
#include "scene5/particle_system.h"
#include "scene5/scene_log.h"

namespace VTRL {

namespace {

// Words that WriteState puts before the particles: the fields up to the second matrix take 48,
// those from the id to base_opacity bring it to 104, and the orientation, velocity and particle
// count to 124. Parse reads that many without further checks, so a new field has to raise this
// number.
constexpr size_t kBlockHeaderWords = 124;
// Must match what WriteParticle writes and ReadParticle takes, since Parse divides by it to see
// whether enough particles follow.
constexpr size_t kParticleWords = 50;
// Written for true; the reader accepts any non-zero word.
constexpr uint32_t kTrue = 0xFFFFFFFFu;

// Appends to a vector that the caller owns and that must outlive the writer. With one call per
// value, the order of calls is the file layout.
class WordWriter
{
public:
    explicit WordWriter(std::vector<uint32_t>& words) : m_words(words) {}
    void U(uint32_t value) { m_words.push_back(value); }
    void I(int32_t value) { U(static_cast<uint32_t>(value)); }
    void B(bool value) { U(value ? kTrue : 0u); }
    // The bit pattern is stored, so a float comes back exactly as it was.
    void F(float value) { U(std::bit_cast<uint32_t>(value)); }
    void V(const QXC::Vector3& v) { F(v.x), F(v.y), F(v.z); }
    void V(const QXC::Vector4& v) { F(v.x), F(v.y), F(v.z), F(v.w); }
    void M(const QXC::Matrix4x4& m)
    {
        for (float value : m.m)
            F(value);
    }

private:
    std::vector<uint32_t>& m_words;
};

// Walks through the words without a bounds check; the caller has to ask Remaining before reading.
// The position carries on from one block to the next, so a single reader serves a whole file.
class WordReader
{
public:
    WordReader(const std::vector<uint32_t>& words, size_t position) : m_words(words), m_position(position) {}
    uint32_t U() { return m_words[m_position++]; }
    int32_t I() { return static_cast<int32_t>(U()); }
    bool B() { return U() != 0; }
    float F() { return std::bit_cast<float>(U()); }
    // The comma operator works from left to right, which fixes the component order in the file.
    void V(QXC::Vector3& v) { v.x = F(), v.y = F(), v.z = F(); }
    void V(QXC::Vector4& v) { v.x = F(), v.y = F(), v.z = F(), v.w = F(); }
    void M(QXC::Matrix4x4& m)
    {
        for (float& value : m.m)
            value = F();
    }
    size_t Position() const { return m_position; }
    // The position must not exceed the size, or this unsigned subtraction wraps to a huge number.
    size_t Remaining() const { return m_words.size() - m_position; }

private:
    const std::vector<uint32_t>& m_words;
    size_t m_position;
};

// Shifting puts the low byte first whatever the machine's own byte order: 0x01020304 becomes 04 03
// 02 01.
std::vector<uint8_t> ToBytes(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
    return bytes;
}

// Up to three bytes beyond the last full word are dropped. Assembling from single bytes needs no
// alignment, and reading them as unsigned keeps values from 0x80 upwards from being sign-extended.
std::vector<uint32_t> ToWords(const char* data, size_t size)
{
    std::vector<uint32_t> words(size / 4);
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    for (size_t i = 0; i < words.size(); ++i) {
        words[i] = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 | uint32_t{bytes[4 * i + 2]} << 16 |
                   uint32_t{bytes[4 * i + 3]} << 24;
    }
    return words;
}

// Order and types must mirror ReadParticle. The owner pointer is left out because an address means
// nothing in another run.
void WriteParticle(WordWriter& w, const Particle& p, bool alive)
{
    w.F(p.lifespan);
    w.F(p.base_size);
    w.M(p.orientation);
    w.V(p.turbulence_frequency);
    w.V(p.turbulence_amplitude);
    w.V(p.turbulence_phase);
    w.B(alive);
    w.F(p.age);
    w.V(p.position);
    w.V(p.velocity);
    w.F(p.angular_velocity);
    w.U(p.flipbook_frame);
    w.F(p.opacity);
    w.V(p.reserved_vector);
    w.F(p.size);
    w.F(p.rotation);
    w.F(p.reserved);
    w.V(p.uv_rectangle);
    w.F(p.sort_depth);
}

// The alive flag sits in the middle of the record but is kept outside Particle, so it is handed
// back as the result. The owner is not set here; Apply does that.
bool ReadParticle(WordReader& r, Particle& p)
{
    p.lifespan = r.F();
    p.base_size = r.F();
    r.M(p.orientation);
    r.V(p.turbulence_frequency);
    r.V(p.turbulence_amplitude);
    r.V(p.turbulence_phase);
    const bool alive = r.B();
    p.age = r.F();
    r.V(p.position);
    r.V(p.velocity);
    p.angular_velocity = r.F();
    p.flipbook_frame = r.U();
    p.opacity = r.F();
    r.V(p.reserved_vector);
    p.size = r.F();
    p.rotation = r.F();
    p.reserved = r.F();
    r.V(p.uv_rectangle);
    p.sort_depth = r.F();
    return alive;
}

}  // namespace

// Parses one emitter block into temporaries and, once the whole file has passed, applies them.
class ParticleStateReader
{
public:
    // Parses the block at the reader's position; false, with the failed check in `error`.
    bool Parse(const ParticleEmitter& emitter, WordReader& r, std::string& error)
    {
        if (r.Remaining() < kBlockHeaderWords) {
            error = "the file ends inside the block of emitter " + emitter.GetName();
            return false;
        }
        // The block is measured against the storage the emitter has now, because Apply copies into
        // the existing vectors and does not resize them.
        const uint32_t storage = static_cast<uint32_t>(emitter.m_particles.size());
        ParticleEmitter& s = m_state;
        s.m_max_particle_count = r.U();
        s.m_next_slot = r.U();
        s.m_live_count = r.U();
        s.m_ring_start = r.U();
        s.m_ring_length = r.U();
        s.m_fresh = r.B();
        s.m_random_state = r.I();
        s.m_track_rate = r.F();
        s.rate_override = r.B();
        s.m_step_rate = r.F();
        s.m_step = r.U();
        s.m_step_seconds = r.F();
        s.m_last_update_time = r.I();
        s.m_time_remainder = r.U();
        s.m_pending_emissions = r.I();
        s.m_accumulator = r.F();
        r.M(s.m_previous_transform);
        r.M(s.m_current_transform);
        s.m_id = r.U();
        s.emit_rate = r.F();
        s.lifespan_min = r.F();
        s.lifespan_max = r.F();
        s.base_size_min = r.F();
        s.base_size_max = r.F();
        s.focus_distance = r.F();
        s.emit_velocity_min = r.F();
        s.emit_velocity_max = r.F();
        s.emit_rotation_min = r.F();
        s.emit_rotation_max = r.F();
        s.angular_velocity_min = r.F();
        s.angular_velocity_max = r.F();
        r.V(s.aperture);
        r.V(s.turbulence_frequency_min);
        r.V(s.turbulence_frequency_max);
        r.V(s.turbulence_amplitude_min);
        r.V(s.turbulence_amplitude_max);
        r.V(s.gravity);
        r.V(s.wind_velocity);
        s.air_resistance = r.F();
        s.external_velocity_inheritance = r.F();
        for (QXC::Vector2& point : s.size_curve)
            point.x = r.F(), point.y = r.F();
        for (QXC::Vector2& point : s.opacity_curve)
            point.x = r.F(), point.y = r.F();
        s.additive_factor = r.F();
        s.roundness = r.F();
        s.shade_factor = r.F();
        s.base_opacity = r.F();
        r.M(s.m_orientation);
        r.V(s.m_emitter_velocity);
        const uint32_t count = r.U();

        // Slot 0 is accepted even for empty storage, where it is the reset value. With 1000 slots
        // the range is 0 to 999.
        auto below = [storage](uint32_t value) { return value < storage || value == 0; };
        // The first failed check supplies the message. A ring length may equal the storage, as a
        // full ring does, while a slot index may not. The last check divides instead of
        // multiplying, so a huge count cannot overflow it: 149 words left hold two particles, and
        // a count of 3 is refused.
        if (s.m_max_particle_count != storage)
            error = "max count " + std::to_string(s.m_max_particle_count);
        else if (count != storage)
            error = "particle count " + std::to_string(count);
        else if (!below(s.m_next_slot))
            error = "next slot " + std::to_string(s.m_next_slot);
        else if (!below(s.m_ring_start))
            error = "ring start " + std::to_string(s.m_ring_start);
        else if (s.m_ring_length > storage)
            error = "ring length " + std::to_string(s.m_ring_length);
        else if (s.m_step == 0)
            error = "step 0";
        else if (r.Remaining() / kParticleWords < count)
            error = "the file ends inside the particles";
        // Success is judged by the text alone, so the caller must pass in an empty string.
        if (!error.empty()) {
            error += " (storage " + std::to_string(storage) + ") of emitter " + emitter.GetName();
            return false;
        }
        // Memory is taken only after the count has been checked, so a damaged count cannot ask for
        // a huge allocation. Reading the particles leaves the reader at the start of the next
        // block.
        m_particles.resize(count);
        m_alive.resize(count);
        for (uint32_t i = 0; i < count; ++i)
            m_alive[i] = ReadParticle(r, m_particles[i]);
        return true;
    }

    // Meaningful only after Parse has succeeded.
    uint32_t ReadId() const { return m_state.m_id; }

    // Call only after Parse has succeeded for the same emitter, while its storage size is
    // unchanged. Fields are copied one by one because the scratch emitter has its own name and no
    // system or parent, which must not replace those of the target. A newly saved field has to be
    // added here, in Parse and in WriteState alike.
    void Apply(ParticleEmitter& e)
    {
        const ParticleEmitter& s = m_state;
        e.m_max_particle_count = s.m_max_particle_count;
        e.m_next_slot = s.m_next_slot;
        e.m_live_count = s.m_live_count;
        e.m_ring_start = s.m_ring_start;
        e.m_ring_length = s.m_ring_length;
        e.m_fresh = s.m_fresh;
        e.m_random_state = s.m_random_state;
        e.m_track_rate = s.m_track_rate;
        e.rate_override = s.rate_override;
        e.m_step_rate = s.m_step_rate;
        e.m_step = s.m_step;
        e.m_step_seconds = s.m_step_seconds;
        e.m_last_update_time = s.m_last_update_time;
        e.m_time_remainder = s.m_time_remainder;
        e.m_pending_emissions = s.m_pending_emissions;
        e.m_accumulator = s.m_accumulator;
        e.m_previous_transform = s.m_previous_transform;
        e.m_current_transform = s.m_current_transform;
        // The emitter takes over the stored id, even if RestoreState has reported that it differs.
        e.m_id = s.m_id;
        e.emit_rate = s.emit_rate;
        e.lifespan_min = s.lifespan_min;
        e.lifespan_max = s.lifespan_max;
        e.base_size_min = s.base_size_min;
        e.base_size_max = s.base_size_max;
        e.focus_distance = s.focus_distance;
        e.emit_velocity_min = s.emit_velocity_min;
        e.emit_velocity_max = s.emit_velocity_max;
        e.emit_rotation_min = s.emit_rotation_min;
        e.emit_rotation_max = s.emit_rotation_max;
        e.angular_velocity_min = s.angular_velocity_min;
        e.angular_velocity_max = s.angular_velocity_max;
        e.aperture = s.aperture;
        e.turbulence_frequency_min = s.turbulence_frequency_min;
        e.turbulence_frequency_max = s.turbulence_frequency_max;
        e.turbulence_amplitude_min = s.turbulence_amplitude_min;
        e.turbulence_amplitude_max = s.turbulence_amplitude_max;
        e.gravity = s.gravity;
        e.wind_velocity = s.wind_velocity;
        e.air_resistance = s.air_resistance;
        e.external_velocity_inheritance = s.external_velocity_inheritance;
        for (int i = 0; i < 4; ++i) {
            e.size_curve[i] = s.size_curve[i];
            e.opacity_curve[i] = s.opacity_curve[i];
        }
        e.additive_factor = s.additive_factor;
        e.roundness = s.roundness;
        e.shade_factor = s.shade_factor;
        e.base_opacity = s.base_opacity;
        e.m_orientation = s.m_orientation;
        e.m_emitter_velocity = s.m_emitter_velocity;
        for (size_t i = 0; i < m_particles.size(); ++i) {
            e.m_particles[i] = m_particles[i];
            // The pointer must lead to the live emitter's transform and not to the scratch one,
            // which goes away with this reader.
            e.m_particles[i].owner = &e.m_current_transform;
            e.m_alive[i] = m_alive[i];
        }
    }

private:
    // Holds the block's fields; never linked to a system or a scene.
    ParticleEmitter m_state{nullptr, "", nullptr, nullptr};
    // Filled once the header checks have passed; both vectors have one entry per slot, dead slots
    // included.
    std::vector<Particle> m_particles;
    std::vector<bool> m_alive;
};

// For 1000 slots this is 124 + 50000 = 50124 words, or 200496 bytes, without the file's header
// word.
size_t ParticleEmitter::StateBlockWords(uint32_t count)
{
    return kBlockHeaderWords + kParticleWords * count;
}

// Appends this emitter's block in the order Parse expects. Flipbook settings, texture names and
// the rate track are not part of it, so they must already be in place when a state is restored.
void ParticleEmitter::WriteState(std::vector<uint32_t>& words) const
{
    WordWriter w(words);
    w.U(m_max_particle_count);
    w.U(m_next_slot);
    w.U(m_live_count);
    w.U(m_ring_start);
    w.U(m_ring_length);
    w.B(m_fresh);
    w.I(m_random_state);
    w.F(m_track_rate);
    w.B(rate_override);
    w.F(m_step_rate);
    w.U(m_step);
    w.F(m_step_seconds);
    w.I(m_last_update_time);
    w.U(m_time_remainder);
    w.I(m_pending_emissions);
    w.F(m_accumulator);
    w.M(m_previous_transform);
    w.M(m_current_transform);
    w.U(m_id);
    w.F(emit_rate);
    w.F(lifespan_min), w.F(lifespan_max);
    w.F(base_size_min), w.F(base_size_max);
    w.F(focus_distance);
    w.F(emit_velocity_min), w.F(emit_velocity_max);
    w.F(emit_rotation_min), w.F(emit_rotation_max);
    w.F(angular_velocity_min), w.F(angular_velocity_max);
    w.V(aperture);
    w.V(turbulence_frequency_min), w.V(turbulence_frequency_max);
    w.V(turbulence_amplitude_min), w.V(turbulence_amplitude_max);
    w.V(gravity);
    w.V(wind_velocity);
    w.F(air_resistance);
    w.F(external_velocity_inheritance);
    for (const QXC::Vector2& point : size_curve)
        w.F(point.x), w.F(point.y);
    for (const QXC::Vector2& point : opacity_curve)
        w.F(point.x), w.F(point.y);
    w.F(additive_factor), w.F(roundness), w.F(shade_factor), w.F(base_opacity);
    w.M(m_orientation);
    w.V(m_emitter_velocity);
    // Parse requires both this count and the maximum count at the top of the block to equal the
    // emitter's storage.
    w.U(static_cast<uint32_t>(m_particles.size()));
    // The whole storage is written, dead slots too, so slot numbers and ring positions keep their
    // meaning.
    for (size_t i = 0; i < m_particles.size(); ++i)
        WriteParticle(w, m_particles[i], m_alive[i]);
}

// The time is padded to six digits, so 1500 gives particle_state_001500.bin. Longer numbers keep
// their digits and still fit the buffer.
std::string ParticleSystem::StateFileName(int32_t time_ms)
{
    char name[64];
    std::snprintf(name, sizeof name, "particle_state_%06d.bin", static_cast<int>(time_ms));
    return name;
}

// Failures are logged and not reported to the caller.
void ParticleSystem::SaveState(int32_t time_ms)
{
    SceneLog("Saving particle state...");
    const std::string name = StateFileName(time_ms);
    std::unique_ptr<QXC::File> file;
    // An exception from the constructor and a file that did not open end in the same message
    // below.
    try {
        file = std::make_unique<QXC::File>(name, QXC::File::kWrite, QXC::File::kWritePath, true);
    } catch (const std::exception&) {
        file.reset();
    }
    if (!file || !file->Opened()) {
        SceneLog("Cannot save particle state. Could not open '%s'", name.c_str());
        return;
    }
    // The braces make a vector with one element, the emitter count; parentheses would make that
    // many zeros.
    std::vector<uint32_t> words{static_cast<uint32_t>(m_emitters.size())};
    for (const ParticleEmitter* emitter : m_emitters)
        emitter->WriteState(words);
    const std::vector<uint8_t> bytes = ToBytes(words);
    // Flush is tried only after a complete write. A file cut short by a failure is refused later,
    // when Parse finds too few words.
    if (file->Write(bytes.data(), 1, bytes.size()) != bytes.size() || !file->Flush())
        SceneLog("Cannot save particle state. Could not write '%s'", name.c_str());
    file->Close();
}

// Blocks belong to emitters by their position in the list, so the emitters must have been created
// in the same order as when the file was saved. A missing file leaves m_restore_succeeded as it
// was, while a failed restore clears it.
void ParticleSystem::RestoreState(int32_t time_ms)
{
    const std::string name = StateFileName(time_ms);
    if (!QXC::File::Exists(name)) {
        SceneLog("No particle state file found for frame. Skipping restore. (%s)", name.c_str());
        return;
    }
    SceneLog("Restoring particle state for frame %d...", static_cast<int>(time_ms));
    std::unique_ptr<QXC::AssetFile> file;
    try {
        file = std::make_unique<QXC::AssetFile>(name, true);
    } catch (const std::exception&) {
        file.reset();
    }
    const char* data = file && file->Opened() ? file->GetBuffer() : nullptr;
    if (!data) {
        SceneLog("Cannot restore particle state. Could not open '%s'", name.c_str());
        m_restore_succeeded = false;
        return;
    }
    // The words are copied out before the file is closed. A negative length counts as zero.
    const std::vector<uint32_t> words = ToWords(data, static_cast<size_t>(std::max(file->GetLength(), 0)));
    file->Close();

    // Every block is parsed and checked before anything is applied.
    std::vector<std::unique_ptr<ParticleStateReader>> blocks;
    // Starts behind the header word. An empty file starts at 0, so Remaining gives 0 and the first
    // block is refused in the normal way.
    WordReader reader(words, words.empty() ? 0 : 1);
    // A block's length depends on its particle count, so the next one is found only by parsing
    // this one.
    for (ParticleEmitter* emitter : m_emitters) {
        auto block = std::make_unique<ParticleStateReader>();
        std::string error;
        if (!block->Parse(*emitter, reader, error)) {
            SceneLog("Cannot restore particle state from '%s': %s", name.c_str(), error.c_str());
            m_restore_succeeded = false;
            return;
        }
        // A different id is only logged; the block is still applied.
        if (block->ReadId() != emitter->GetId())
            SceneLog("PS: Emitter id doesn't match restored id. Try again with a freshly saved state file.");
        blocks.push_back(std::move(block));
    }
    for (size_t i = 0; i < m_emitters.size(); ++i)
        blocks[i]->Apply(*m_emitters[i]);
    m_restore_succeeded = true;
}

}  // namespace VTRL

/*
 * Simulates a particle emitter in fixed time steps over a ring buffer and lists what is to be
 * drawn. Simulate turns elapsed time into steps through EmitterParticleSteps; each step spawns the
 * particles due at head through SpawnParticle, then ages and moves those from tail onwards. Expiry
 * just advances the tail, which relies on older particles lying nearer to it. After the steps the
 * render records are rebuilt from the particles still within their lifetime. Random draws come
 * from one seed shared by all ring emitters.
 */
#include "dx11tests/ring_emitter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dx11tests/emitter_random.h"
#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"

namespace QXC {

namespace {

// A power of two, so that the mask in Turbulence wraps an index into the table.
constexpr int kSineEntries = 2048;

// Entry i is sin(i × 360 / 2047 degrees).
const std::array<float, kSineEntries>& SineTable() {
    static const std::array<float, kSineEntries> table = [] {
        std::array<float, kSineEntries> values{};
        for (int i = 0; i < kSineEntries; ++i) {
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(std::sin(i * 360.0 / 2047.0 * 3.14159265358979323846 / 180.0));
        }
        return values;
    }();
    return table;
}

float Turbulence(float ageSeconds, float frequency, float phase, float amplitude) {
    // At age 0.025, frequency 1 and phase 0.125 the index is 0.15 × 2048, cut to 307; the mask
    // makes whole cycles repeat.
    const auto index = static_cast<std::int32_t>((ageSeconds * frequency + phase) * kSineEntries) & (kSineEntries - 1);
    return SineTable()[static_cast<std::size_t>(index)] * amplitude;
}

float Lerp(float low, float high, float r) {
    return (1.0f - r) * low + r * high;
}

Vector3 Normalized(Vector3 v) {
    v.Normalize();
    return v;
}

Vector3 Axis(const Matrix4x4& m, int column) {
    return Vector3(m[column * 4], m[column * 4 + 1], m[column * 4 + 2]);
}

} // namespace

int& RingEmitterSeed() {
    static int seed = 0;
    return seed;
}

_emitter::_emitter(const std::string& name, ObjectType objectType, Node* parent, Object* userData)
    : AnimatedEmitter(name, objectType, parent, userData), ring(kRingSize), ringRenderRecords(kRenderRecordCount) {
    minTemplate.startSpeed = 0.1f;
    maxTemplate.startSpeed = 0.2f;
}

void _emitter::SetParticleCount(std::int32_t /*count*/) {}

void _emitter::SortByDepth(const Camera& /*camera*/) {}

void _emitter::SetApertureX(float value) {
    spawnApertureX = value;
}

void _emitter::SetApertureY(float value) {
    spawnApertureY = value;
}

int EmitterParticleSteps(_emitter& emitter, float frameSeconds) {
    const float sum = emitter.stepAccumulatorSeconds + frameSeconds;
    if (sum < _emitter::kStepSeconds) {
        emitter.stepAccumulatorSeconds = sum;
        return 0;
    }
    // The whole sum is spent, remainder included: 0.04 s with a 0.025 s step gives trunc(1.6) + 1
    // = 2 steps. Capping before the cast keeps a huge sum within int range.
    emitter.stepAccumulatorSeconds = 0.0f;
    const double steps = std::trunc(static_cast<double>(sum) / _emitter::kStepSeconds) + 1.0;
    return static_cast<int>(std::min(steps, static_cast<double>(_emitter::kMaxSteps)));
}

void _emitter::Simulate(std::uint32_t timeMs) {
    // Unsigned subtraction: a time earlier than the last wraps to a huge interval, which runs the
    // maximum number of steps.
    const float elapsedSeconds = static_cast<float>(timeMs - lastTimeMs) / 1000.0f;
    previousTimeMs = lastTimeMs;
    lastTimeMs = timeMs;
    const int steps = EmitterParticleSteps(*this, elapsedSeconds);

    float rateNow = spawnRate;
    if (rateTrack) {
        Vector4 value;
        float time = static_cast<float>(timeMs) / 1000.0f;
        float start = 0.0f;
        EvaluateTrack(value, rateTrack, time, start, false);
        // The track can only lower the rate, since values above 1 are clamped.
        rateNow *= std::min(value.x, 1.0f);
    }
    if (steps == 0) {
        // Without a step the render list of the previous call stays as it was.
        return;
    }

    for (int step = 0; step < steps; ++step) {
        // The rate is per second and 40 steps make a second, so a rate of 20 adds 0.5 and spawns
        // on every second step.
        spawnAccumulator += rateNow / 40.0f;
        for (int k = 0; k < static_cast<int>(spawnAccumulator); ++k) {
            if (ringLiveCount < kMaxLive) {
                ++ringLiveCount;
            }
            // A full ring overwrites at the head.
            SpawnParticle(ring[head]);
            head = (head + 1) % kRingSize;
        }
        if (spawnAccumulator >= 1.0f) {
            spawnAccumulator = 0.0f;
        }

        // Taken before the loop, because expiry changes ringLiveCount and tail while the indices
        // run on from the old tail.
        const std::uint32_t count = ringLiveCount;
        const std::uint32_t first = tail;
        for (std::uint32_t i = 0; i < count; ++i) {
            RingParticle& particle = ring[(first + i) % kRingSize];
            // Strictly greater: a particle exactly at its lifetime still moves once more, though
            // the list below no longer draws it.
            if (particle.ageSeconds > lifetimeSeconds) {
                --ringLiveCount;
                tail = (tail + 1) % kRingSize;
                continue;
            }
            const float age = particle.ageSeconds;
            const float s1 = Turbulence(age, particle.turbulenceFrequencies[0], particle.turbulencePhases[0],
                                        particle.turbulenceAmplitudes[0]);
            const float s2 = Turbulence(age, particle.turbulenceFrequencies[1], particle.turbulencePhases[1],
                                        particle.turbulenceAmplitudes[1]);
            const float s3 = Turbulence(age, particle.turbulenceFrequencies[2], particle.turbulencePhases[2],
                                        particle.turbulenceAmplitudes[2]);
            const float speed = age * particle.speedChange + particle.startSpeed;
            // Velocity is rebuilt from age at each step, not accumulated, so gravity too enters as
            // age × gravity.
            particle.velocity = particle.axisE * s1 + particle.axisC * s2 + particle.direction * s3 +
                                particle.direction * speed + drift;
            particle.velocity.y -= age * gravity;
            // Velocities are per step.
            particle.position += particle.velocity;
            particle.ageSeconds += kStepSeconds;
        }
    }

    liveCount = 0;
    for (std::uint32_t i = 0; i < ringLiveCount; ++i) {
        const RingParticle& particle = ring[(tail + i) % kRingSize];
        // Ages start at 0, so a particle that passes this test has a lifetime above 0 and the
        // division below is defined.
        if (!(lifetimeSeconds > particle.ageSeconds)) {
            continue;
        }
        const float t = particle.ageSeconds / lifetimeSeconds;
        EmitterRenderRecord& record = ringRenderRecords[liveCount++];
        record.position = particle.position;
        record.fade = 1.0f - t;
        record.velocity = particle.velocity;
        record.phaseOrSize = (1.0f - t) * sizeAtBirth + t * sizeAtDeath;
    }
}

void _emitter::SpawnParticle(RingParticle& particle) {
    int& sharedSeed = RingEmitterSeed();
    const Matrix4x4& world = worldTransforms[0];
    const Vector3 axisX = Axis(world, 0);
    const Vector3 axisY = Axis(world, 1);
    const Vector3 axisZ = Axis(world, 2);
    // Draw order matters to anything replaying the seed: one particle takes 14 draws, even where
    // an aperture is 0.
    const float alongX = TableRandomSigned(sharedSeed) * spawnApertureX;
    const float alongY = TableRandomSigned(sharedSeed) * spawnApertureY;
    const float alongZ = TableRandomSigned(sharedSeed) * spawnApertureZ;
    const Vector3 offset = axisX * alongX + axisY * alongY + axisZ * alongZ;
    particle.position = offset + Axis(world, 3);

    const Vector3 focusPoint = axisY * focus;
    // A positive focus aims at a point on the node's Y axis; zero or negative makes particles fly
    // away from it. With focus 4 and offset (0.5, 0, 0) the direction is (-0.5, 4, 0) normalized.
    particle.direction = Normalized(focus > 0.0f ? focusPoint - offset : offset - focusPoint);
    particle.axisC = Normalized(particle.direction.cross(axisX));
    particle.axisE = Normalized(particle.axisC.cross(particle.direction));

    particle.startSpeed = Lerp(minTemplate.startSpeed, maxTemplate.startSpeed, TableRandom(sharedSeed));
    particle.speedChange = Lerp(minTemplate.speedChange, maxTemplate.speedChange, TableRandom(sharedSeed));
    for (float& phase : particle.turbulencePhases) {
        phase = TableRandom(sharedSeed);
    }
    for (int i = 0; i < 3; ++i) {
        particle.turbulenceFrequencies[i] =
            Lerp(minTemplate.turbulenceFrequencies[i], maxTemplate.turbulenceFrequencies[i], TableRandom(sharedSeed));
    }
    for (int i = 0; i < 3; ++i) {
        particle.turbulenceAmplitudes[i] =
            Lerp(minTemplate.turbulenceAmplitudes[i], maxTemplate.turbulenceAmplitudes[i], TableRandom(sharedSeed));
    }
    particle.ageSeconds = 0.0f;
}

void _emitter::InitAsSootEmitter(Node& emitter) {
    ApplySootPreset();
    const auto* source = dynamic_cast<const AnimatedEmitter*>(&emitter);
    if (!source || !source->rateTrack) {
        return;
    }
    KeyframeNode* track = nullptr;
    if (ReadAnimationTrack(track, source->rateTrackName) && track) {
        // The old track goes only after the new one has loaded, and the new one is this emitter's
        // own rather than the source's pointer.
        KeyframeNode::Destroy(rateTrack);
        rateTrack = track;
        rateTrackName = source->rateTrackName;
    }
}

} // namespace QXC

/*
 * Checks the ring emitter: step counting, presets, spawning, motion, expiry and the soot child
 * that an actor adds. Times passed to Simulate are in milliseconds and a step is 0.025 s; once
 * that much has gathered, one step more than the whole number that fits is run, up to five, so
 * Simulate(25) after 0 runs two. Some tests place a particle in slot 0 by hand and set the live
 * count and head to match, while others let the spawn rate fill the ring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dx11tests/ring_emitter.h"
#include "qxc/actor.h"
#include "qxc/factory_base.h"
#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/track_writer.h"

namespace {

using QXC::_emitter;
using QXC::Vector3;
using QXC::Testing::TrackTree;

// A track holding `value` for all time.
QXC::KeyframeNode* ConstantTrack(float value) {
    auto* node = new QXC::KeyframeNode;
    node->segment = new QXC::KeyframeSegment;
    node->segment->type = QXC::KEYFRAME_CONSTANT;
    node->segment->firstValue = QXC::Vector4(value, 0, 0, 1);
    return node;
}

class RingEmitterTest : public ::testing::Test {
protected:
    _emitter emitter_{"ring", QXC::OBJECT_EMITTER_7, nullptr, nullptr};
};

TEST(EmitterParticleStepsTest, FixedStepsAtMostFive) {
    _emitter emitter("steps", QXC::OBJECT_EMITTER_7, nullptr, nullptr);
    // Below one step the time is held back and nothing runs.
    EXPECT_EQ(QXC::EmitterParticleSteps(emitter, 0.02f), 0);
    EXPECT_FLOAT_EQ(emitter.stepAccumulatorSeconds, 0.02f);
    // 0.02 + 0.02 = 0.04 s: trunc(1.6) + 1 = 2.
    EXPECT_EQ(QXC::EmitterParticleSteps(emitter, 0.02f), 2);
    EXPECT_EQ(emitter.stepAccumulatorSeconds, 0.0f);
    // 1 / 0.025 + 1 would be 41 without the cap.
    EXPECT_EQ(QXC::EmitterParticleSteps(emitter, 1.0f), 5);
    EXPECT_EQ(QXC::EmitterParticleSteps(emitter, 0.06f), 3);
    EXPECT_EQ(emitter.stepAccumulatorSeconds, 0.0f);
}

TEST_F(RingEmitterTest, ConstructedWithDeadSlotsAndDefaults) {
    ASSERT_EQ(emitter_.ring.size(), 1024u);
    EXPECT_EQ(emitter_.ring[0].ageSeconds, 3.4028235e38f);
    EXPECT_EQ(emitter_.ring[1023].velocity, Vector3());
    ASSERT_EQ(emitter_.ringRenderRecords.size(), 4096u);
    // Simulate never writes the colour of a record, so this initial value is what stays.
    EXPECT_EQ(emitter_.ringRenderRecords[4095].color, QXC::Vector4(0, 0, 0, 1));
    EXPECT_EQ(emitter_.minTemplate.startSpeed, 0.1f);
    EXPECT_EQ(emitter_.maxTemplate.startSpeed, 0.2f);
    EXPECT_EQ(emitter_.maxTemplate.turbulenceAmplitudes[2], 0.0f);
    EXPECT_EQ(emitter_.drift, Vector3(0.08f, 0, 0));
    EXPECT_EQ(emitter_.focus, 1.0f);
    EXPECT_EQ(emitter_.lifetimeSeconds, 1.0f);
    EXPECT_EQ(emitter_.spawnRate, 1.0f);
    EXPECT_EQ(emitter_.sizeAtBirth, 1.0f);
    EXPECT_EQ(emitter_.sizeAtDeath, 1.0f);
    EXPECT_EQ(emitter_.GetType(), QXC::OBJECT_EMITTER_7);

    // The CPU pool and sorting have no part here.
    emitter_.SetParticleCount(1000);
    EXPECT_TRUE(emitter_.particles.empty());
    EXPECT_EQ(emitter_.particleCount, 0);
}

// The presets run on the same emitter one after another, so a field that a preset does not set
// shows the value left by an earlier preset or by the test.
TEST_F(RingEmitterTest, PresetsSetTheirRowsAndKeepTheType) {
    emitter_.type = QXC::EMITTER_STEAM;
    emitter_.gravity = 0.7f;
    emitter_.SetTypeFire();
    EXPECT_EQ(emitter_.type, QXC::EMITTER_STEAM);
    EXPECT_EQ(emitter_.focus, 8.0f);
    EXPECT_EQ(emitter_.spawnApertureX, 2.0f);
    EXPECT_EQ(emitter_.spawnApertureZ, 2.0f);
    EXPECT_EQ(emitter_.spawnApertureY, 0.0f);
    EXPECT_EQ(emitter_.maxTemplate.speedChange, 0.3f);
    EXPECT_EQ(emitter_.gravity, 0.7f);
    EXPECT_EQ(emitter_.sizeAtBirth, 2.5f);
    EXPECT_EQ(emitter_.spawnRate, 100.0f);
    EXPECT_EQ(emitter_.color, QXC::Vector4(2.0f, 0.8f, 0.2f, 1.0f));

    emitter_.SetTypeSmoke();
    EXPECT_EQ(emitter_.focus, -19.0f);
    EXPECT_EQ(emitter_.spawnApertureY, 2.0f);
    EXPECT_EQ(emitter_.lifetimeSeconds, 4.0f);
    EXPECT_EQ(emitter_.maxTemplate.turbulenceAmplitudes[2], 0.001f);
    EXPECT_EQ(emitter_.minTemplate.speedChange, -0.001f);
    EXPECT_EQ(emitter_.sizeAtDeath, 20.0f);

    emitter_.SetTypeSpark();
    EXPECT_EQ(emitter_.gravity, 0.1f);
    EXPECT_EQ(emitter_.sizeAtDeath, 20.0f);
    EXPECT_EQ(emitter_.minTemplate.turbulenceFrequencies[2], 0.1f);
    EXPECT_EQ(emitter_.maxTemplate.startSpeed, 0.05f);
    EXPECT_EQ(emitter_.spawnRate, 40.0f);

    // A value no preset uses, to show that soot sets the maximum speed change alone.
    emitter_.minTemplate.speedChange = -0.5f;
    emitter_.ApplySootPreset();
    EXPECT_EQ(emitter_.focus, 100.0f);
    EXPECT_EQ(emitter_.lifetimeSeconds, 3.0f);
    EXPECT_EQ(emitter_.minTemplate.speedChange, -0.5f);
    EXPECT_EQ(emitter_.maxTemplate.speedChange, 0.1f);
    EXPECT_EQ(emitter_.maxTemplate.turbulenceFrequencies[2], 2.0f);
    EXPECT_EQ(emitter_.spawnRate, 30.0f);

    // Steam is shared with the CPU emitter.
    emitter_.typeAcceleration = Vector3(0, 3, 0);
    emitter_.SetTypeSteam();
    EXPECT_EQ(emitter_.type, QXC::EMITTER_STEAM);
    EXPECT_EQ(emitter_.typeAcceleration, Vector3(0, 3, 0));

    // The file's apertures land in the spawn box.
    emitter_.SetApertureX(0.3f);
    emitter_.SetApertureY(0.6f);
    EXPECT_EQ(emitter_.spawnApertureX, 0.3f);
    EXPECT_EQ(emitter_.spawnApertureY, 0.6f);
    // The field of the CPU emitter stays 0, because the overrides redirect the values.
    EXPECT_EQ(emitter_.apertureX, 0.0f);
}

TEST_F(RingEmitterTest, StepsEmitMoveAndListTheLiveRecords) {
    emitter_.spawnRate = 40.0f;  // one per step
    emitter_.Simulate(0);
    EXPECT_EQ(emitter_.ringLiveCount, 0u);
    EXPECT_EQ(emitter_.liveCount, 0u);

    // 0.025 s gives two steps: the first particle moves twice, the second once.
    emitter_.Simulate(25);
    EXPECT_EQ(emitter_.previousTimeMs, 0u);
    EXPECT_EQ(emitter_.lastTimeMs, 25u);
    EXPECT_EQ(emitter_.head, 2u);
    EXPECT_EQ(emitter_.ringLiveCount, 2u);
    ASSERT_EQ(emitter_.liveCount, 2u);
    EXPECT_FLOAT_EQ(emitter_.ring[0].ageSeconds, 0.05f);
    // A particle is moved and aged in the very step that spawns it, so the second already stands
    // at 0.025.
    EXPECT_FLOAT_EQ(emitter_.ring[1].ageSeconds, 0.025f);
    const QXC::EmitterRenderRecord& oldest = emitter_.ringRenderRecords[0];
    EXPECT_FLOAT_EQ(oldest.fade, 0.95f);
    EXPECT_FLOAT_EQ(oldest.phaseOrSize, 1.0f);
    EXPECT_EQ(oldest.position, emitter_.ring[0].position);
    EXPECT_EQ(oldest.color, QXC::Vector4(0, 0, 0, 1));

    // Less than a step: the render list stays.
    emitter_.liveCount = 77;
    emitter_.Simulate(35);
    EXPECT_EQ(emitter_.liveCount, 77u);
    EXPECT_EQ(emitter_.ringLiveCount, 2u);
}

TEST_F(RingEmitterTest, TimeGoingBackRunsFiveSteps) {
    emitter_.spawnRate = 40.0f;
    // 1 s would be 41 steps and is capped at five, each spawning one.
    emitter_.Simulate(1000);
    ASSERT_EQ(emitter_.ringLiveCount, 5u);
    // The unsigned difference 900 - 1000 wraps to about 4.29 billion ms, again capped at five
    // steps; no particle has yet outlived its 1 s.
    emitter_.Simulate(900);
    EXPECT_EQ(emitter_.ringLiveCount, 10u);
}

TEST_F(RingEmitterTest, RateTrackScalesButNeverRaises) {
    struct Case {
        float trackValue;
        std::uint32_t spawned;
    };
    // Rate 20 per second: 0.5 per step, 2.5 over five steps at full rate.
    const Case cases[] = {{3.0f, 2}, {1.0f, 2}, {0.5f, 1}, {0.0f, 0}};
    for (const Case& c : cases) {
        _emitter emitter("tracked", QXC::OBJECT_EMITTER_7, nullptr, nullptr);
        emitter.spawnRate = 20.0f;
        emitter.rateTrack = ConstantTrack(c.trackValue);
        emitter.Simulate(1000);
        EXPECT_EQ(emitter.ringLiveCount, c.spawned) << c.trackValue;
    }
}

TEST_F(RingEmitterTest, AtTheEndOfLifeRecordsLeaveTheListThenTheRing) {
    emitter_.spawnRate = 0.0f;
    emitter_.lifetimeSeconds = 0.05f;
    emitter_.ring[0].ageSeconds = 0.025f;
    // Simulate finds particles through tail and this count, so a hand-placed one needs it, and
    // head must point past it.
    emitter_.ringLiveCount = 1;
    emitter_.head = 1;
    // One step: age reaches the lifetime; still in the ring, no longer drawn.
    emitter_.Simulate(20);
    EXPECT_EQ(emitter_.ringLiveCount, 1u);
    EXPECT_EQ(emitter_.liveCount, 0u);
    EXPECT_EQ(emitter_.tail, 0u);
    // The next step moves it on past its life, and the one after ends it.
    emitter_.Simulate(45);
    // The two calls before this one add up to 0.045 s, which is two steps, and the age has gone
    // from 0.025 through 0.05 to 0.075. The first step run here finds it above 0.05, drops the
    // particle and moves the tail.
    emitter_.Simulate(70);
    EXPECT_EQ(emitter_.ringLiveCount, 0u);
    EXPECT_EQ(emitter_.tail, 1u);
}

TEST_F(RingEmitterTest, TurbulenceReadsTheSineTableAlongTheParticleFrame) {
    emitter_.spawnRate = 0.0f;
    // With drift gone and the three axes along X, Y and Z, each term of the velocity can be read
    // off one coordinate.
    emitter_.drift = Vector3();
    emitter_.lifetimeSeconds = 10.0f;
    QXC::RingParticle& p = emitter_.ring[0];
    p.ageSeconds = 0.0f;
    p.axisE = Vector3(1, 0, 0);
    p.axisC = Vector3(0, 1, 0);
    p.direction = Vector3(0, 0, 1);
    p.turbulenceFrequencies[0] = 1.0f;
    p.turbulencePhases[0] = 0.125f;
    p.turbulenceAmplitudes[0] = 2.0f;
    p.startSpeed = 0.5f;
    p.speedChange = 4.0f;
    emitter_.ringLiveCount = 1;
    emitter_.head = 1;

    // Two steps, at ages 0 and 0.025: table entries 256 and 307 of sin(i × 360 / 2047 degrees).
    emitter_.Simulate(25);
    const auto entry = [](int i) { return static_cast<float>(std::sin(i * 360.0 / 2047.0 * M_PI / 180.0)); };
    // The second step reads (0.025 × 1 + 0.125) × 2048 = 307.2, cut to 307.
    EXPECT_NEAR(p.velocity.x, 2.0f * entry(307), 1e-6f);
    // Positions add up velocities unscaled by time: one full velocity per step.
    EXPECT_NEAR(p.position.x, 2.0f * entry(256) + 2.0f * entry(307), 1e-6f);
    // Speed along the direction grows with age: 0.5, then 0.5 + 0.025 × 4.
    EXPECT_NEAR(p.velocity.z, 0.6f, 1e-6f);
    EXPECT_NEAR(p.position.z, 1.1f, 1e-6f);
    EXPECT_EQ(p.velocity.y, 0.0f);
}

TEST_F(RingEmitterTest, FullRingKeepsWritingAtTheHead) {
    emitter_.spawnRate = 40000.0f;  // 1000 per step
    emitter_.Simulate(200);
    // Five steps of 1000 spawns overrun the ring; the count stops at 1023 while head keeps going
    // and ends at 5000 - 4 × 1024 = 904.
    EXPECT_EQ(emitter_.ringLiveCount, 1023u);
    EXPECT_EQ(emitter_.head, 5000u % 1024u);
}

TEST_F(RingEmitterTest, WithoutApertureOrFocusParticlesOnlyDrift) {
    // Zero focus with zero aperture makes both the spawn offset and the focus point zero, so the
    // direction is a zero vector and the start speed moves nothing.
    emitter_.focus = 0.0f;
    emitter_.gravity = 2.0f;
    emitter_.spawnRate = 20.0f;  // half a particle per step
    emitter_.worldTransforms[0].Translate(Vector3(1, 2, 3));
    emitter_.Simulate(0);
    // Two steps: the particle is born in the second and moved once, at age 0: drift alone.
    emitter_.Simulate(25);
    ASSERT_EQ(emitter_.ringLiveCount, 1u);
    const QXC::RingParticle& p = emitter_.ring[0];
    EXPECT_EQ(p.direction, Vector3());
    EXPECT_EQ(p.velocity, Vector3(0.08f, 0, 0));
    EXPECT_NEAR(p.position.x, 1.08f, 1e-6f);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.position.z, 3.0f);

    // Two more steps at ages 0.025 and 0.05: gravity pulls by age × gravity.
    emitter_.Simulate(50);
    EXPECT_NEAR(p.velocity.y, -0.1f, 1e-6f);
    EXPECT_NEAR(p.position.y, 2.0f - 0.05f - 0.1f, 1e-6f);
    // Three steps of drift: 1 + 3 × 0.08.
    EXPECT_NEAR(p.position.x, 1.24f, 1e-6f);
}

TEST_F(RingEmitterTest, SpawnAimsAtTheFocusAndDrawsFourteenNumbers) {
    emitter_.spawnApertureX = 1.0f;
    emitter_.focus = 4.0f;
    emitter_.maxTemplate.turbulenceFrequencies[1] = 2.0f;
    int& seed = QXC::RingEmitterSeed();
    const int before = seed;
    QXC::RingParticle p;
    emitter_.SpawnParticle(p);
    // Three for the box, two for speed and its change, then three each for phases, frequencies and
    // amplitudes; zero apertures still draw.
    EXPECT_EQ(seed, before + 14);

    // Replaying from the saved seed gives the same first draw, which is the X offset.
    int replay = before;
    const float alongX = (QXC::TableRandom(replay) - 0.5f) * 2.0f;
    const Vector3 offset(alongX, 0, 0);
    EXPECT_EQ(p.position, offset);
    Vector3 expected = Vector3(0, 4, 0) - offset;
    expected.Normalize();
    EXPECT_NEAR(p.direction.x, expected.x, 1e-6f);
    EXPECT_NEAR(p.direction.y, expected.y, 1e-6f);
    EXPECT_NEAR(p.axisC.dot(p.direction), 0.0f, 1e-6f);
    EXPECT_NEAR(p.axisE.dot(p.direction), 0.0f, 1e-6f);
    EXPECT_NEAR(p.axisE.length(), 1.0f, 1e-6f);
    EXPECT_EQ(p.ageSeconds, 0.0f);
    EXPECT_GE(p.startSpeed, 0.1f);
    EXPECT_LE(p.startSpeed, 0.2f);
    EXPECT_LE(p.turbulenceFrequencies[1], 2.0f);
    EXPECT_EQ(p.turbulenceFrequencies[0], 0.0f);
}

// Builds ring emitters of type 7, as the scene's emitter factory does.
class RingEmitterFactory : public QXC::FactoryBase {
public:
    QXC::Object* Create(const std::string& name, QXC::Node* parent, QXC::Object* userData) override {
        return new _emitter(name, QXC::OBJECT_EMITTER_7, parent, userData);
    }
};

TEST(SootEmitterTest, ActorGivesEachRingEmitterASootChild) {
    QXC::Testing::DataFolder folder;
    // Soot loads its own track by name, so the file has to exist in the data folder; the track
    // object set on the torch below is not shared.
    QXC::Testing::WriteTrackFile(folder.Path() / "animations" / "torch_rate",
                                 TrackTree::Leaf({.type = 0, .first = {0.25f, 0, 0, 1}}));
    QXC::Actor actor("xActor_torches", false);
    actor.root = new QXC::Node("root", QXC::OBJECT_MESH_NODE, nullptr, &actor);
    auto* torch = new _emitter("torch", QXC::OBJECT_EMITTER_7, actor.root, &actor);
    torch->rateTrackName = "torch_rate";
    torch->rateTrack = ConstantTrack(0.25f);
    // Has neither a track nor a track name, for the case in which soot keeps its preset rate.
    auto* plain = new _emitter("plain", QXC::OBJECT_EMITTER_7, actor.root, &actor);

    RingEmitterFactory factory;
    actor.CreateSootEmitters(&factory);
    ASSERT_EQ(torch->children.size(), 1u);
    auto* soot = dynamic_cast<_emitter*>(torch->children[0]);
    ASSERT_NE(soot, nullptr);
    EXPECT_EQ(soot->GetName(), "soot");
    EXPECT_EQ(soot->focus, 100.0f);
    ASSERT_NE(soot->rateTrack, nullptr);
    EXPECT_NE(soot->rateTrack, torch->rateTrack);
    EXPECT_EQ(soot->rateTrackName, "torch_rate");

    ASSERT_EQ(plain->children.size(), 1u);
    auto* plainSoot = dynamic_cast<_emitter*>(plain->children[0]);
    ASSERT_NE(plainSoot, nullptr);
    EXPECT_EQ(plainSoot->spawnRate, 30.0f);
    EXPECT_EQ(plainSoot->rateTrack, nullptr);
}

} // namespace

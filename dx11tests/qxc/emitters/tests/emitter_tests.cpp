/*
 * Checks the CPU emitter and its particles without files: particle arithmetic, random helpers,
 * construction, emission counts, motion, colour and depth sorting. The fixture gives each minimum
 * and maximum the same value, which fixes lifetime and speed so that results can be predicted.
 * Tests that call Simulate use the first call to set the clock, since a started emitter treats
 * that frame as zero long, and a later one to emit. Where movement matters, a third call steps the
 * particles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dx11tests/animated_emitter.h"
#include "dx11tests/emitter_random.h"
#include "qxc/camera.h"
#include "qxc/keyframe_node.h"
#include "qxc/math_utils.h"

namespace {

using QXC::AnimatedEmitter;
using QXC::Particle;
using QXC::Vector3;

// A started CPU emitter with `count` particles and fixed parameters.
class CpuEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        emitter_.SetParticleCount(kCount);
        emitter_.rate = 200000.0f;  // 1000 particles per second of frame time
        emitter_.minInitialLifetimeMs = 1000.0f;
        emitter_.maxInitialLifetimeMs = 1000.0f;
        emitter_.minInitialVelocity = 2.0f;
        emitter_.maxInitialVelocity = 2.0f;
        // Needed because an emitter is constructed stopped, and a stopped one emits nothing.
        emitter_.ResetToStart();
    }

    // Small enough that a long frame wants more particles than there are slots.
    static constexpr int kCount = 8;
    AnimatedEmitter emitter_{"sparks", QXC::OBJECT_EMITTER_6, nullptr, nullptr};
};

TEST(ParticleTest, LifeAgeAndPhase) {
    Particle p;
    EXPECT_FALSE(p.IsAlive());
    EXPECT_TRUE(p.IsDead());
    EXPECT_EQ(p.color, QXC::Vector4(0, 0, 0, 1));

    p.lifetimeMs = 100.0f;
    p.ageMs = 100.0f;
    EXPECT_TRUE(p.IsAlive());
    EXPECT_FALSE(p.IsDead());

    p.startPhase = 0.75f;
    p.ageMs = 10000.0f;  // half a cycle
    // 10000 × 0.00005 + 0.75 = 1.25, of which the fraction is kept.
    EXPECT_NEAR(p.GetPhase(), 0.25f, 1e-6f);
    p.ageMs = 20000.0f;
    EXPECT_NEAR(p.GetPhase(), 0.75f, 1e-6f);

    p.velocity = Vector3(1, 0, 0);
    p.Accelerate(0.5f, Vector3(0, 4, 0));
    p.Move(2.0f);
    // Half a second at 4 adds 2 to the velocity, and two seconds at (1, 2, 0) give the position.
    EXPECT_EQ(p.velocity, Vector3(1, 2, 0));
    EXPECT_EQ(p.position, Vector3(2, 4, 0));

    p.Reset();
    EXPECT_EQ(p.lifetimeMs, -1.0f);
    EXPECT_EQ(p.ageMs, 0.0f);
    EXPECT_EQ(p.position, Vector3());
    EXPECT_EQ(p.startPhase, 0.75f);
}

// The seeds start alike, so r is the very draw that the range call makes; that one draw moves the
// seed from 7 to 8.
TEST(EmitterRandomTest, RangeAndSignedFollowTheTable) {
    int a = 7;
    int b = 7;
    const float r = QXC::TableRandom(b);
    EXPECT_FLOAT_EQ(QXC::TableRandomRange(a, 2.0f, 6.0f), 2.0f + r * 4.0f);
    EXPECT_EQ(a, 8);
    int c = 7;
    EXPECT_FLOAT_EQ(QXC::TableRandomSigned(c), (r - 0.5f) * 2.0f);
}

TEST(EmitterConstructionTest, StoppedWithConsecutiveSeeds) {
    AnimatedEmitter first("a", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    AnimatedEmitter second("b", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    EXPECT_EQ(second.seed, first.seed + 1);
    EXPECT_FALSE(first.running);
    EXPECT_TRUE(first.particles.empty());
    EXPECT_EQ(first.lastUpdateTimeMs, -1.0f);
    EXPECT_FLOAT_EQ(first.currentTimeSeconds, -0.001f);
    EXPECT_EQ(first.color, QXC::Vector4(0, 0, 0, 1));
    EXPECT_EQ(first.GetParameterFilename(), "emitters/a");
    for (const QXC::Mesh& batch : first.particleBatches) {
        EXPECT_EQ(batch.GetType(), QXC::OBJECT_MESH_NODE);
    }
}

// Each call adds its count to the pool, 3 + 2 = 5, while particleCount holds just the latest
// number.
TEST(EmitterConstructionTest, ParticleCountGrowsThePool) {
    AnimatedEmitter emitter("a", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    emitter.SetParticleCount(3);
    emitter.SetParticleCount(2);
    EXPECT_EQ(emitter.particleCount, 2);
    EXPECT_EQ(emitter.particles.size(), 5u);
    EXPECT_EQ(emitter.renderRecords.size(), 5u);
    emitter.SetParticleCount(0);
    EXPECT_EQ(emitter.particles.size(), 5u);
}

// On a running emitter ResetToStart does nothing, so clock, live particles and accumulator
// survive; once stopped, the same call clears them and kills the pool.
TEST_F(CpuEmitterTest, StartOnlyTouchesAStoppedEmitter) {
    emitter_.Simulate(100);
    // 10 ms ask for ten particles, of which the eight slots take eight.
    emitter_.Simulate(110);
    ASSERT_GT(emitter_.liveCount, 0u);
    const float accumulator = emitter_.emissionAccumulator;
    emitter_.ResetToStart();
    EXPECT_EQ(emitter_.lastUpdateTimeMs, 110.0f);
    EXPECT_GT(emitter_.liveCount, 0u);
    EXPECT_EQ(emitter_.emissionAccumulator, accumulator);

    emitter_.running = false;
    emitter_.ResetToStart();
    EXPECT_TRUE(emitter_.running);
    EXPECT_EQ(emitter_.liveCount, 0u);
    EXPECT_EQ(emitter_.lastUpdateTimeMs, -1.0f);
    EXPECT_EQ(emitter_.emissionAccumulator, 0.0f);
    for (const auto& p : emitter_.particles) {
        EXPECT_TRUE(p->IsDead());
    }
}

TEST_F(CpuEmitterTest, FrameTimeAndEmissionCount) {
    // The first update after the start has frame time 0.
    EXPECT_EQ(emitter_.Update(500.0f), 0);
    EXPECT_EQ(emitter_.frameMs, 0.0f);
    EXPECT_FLOAT_EQ(emitter_.currentTimeSeconds, 0.5f);
    // 0.004 s × 200000 / 200 = 4 particles.
    EXPECT_EQ(emitter_.Update(504.0f), 4);
    EXPECT_FLOAT_EQ(emitter_.frameSeconds, 0.004f);
    // Back in time: frame time 0.
    EXPECT_EQ(emitter_.Update(400.0f), 0);
    EXPECT_EQ(emitter_.frameMs, 0.0f);

    emitter_.running = false;
    EXPECT_EQ(emitter_.Update(900.0f), 0);
    // The step back did move the clock to 400, whereas the stopped update at 900 did not.
    EXPECT_EQ(emitter_.lastUpdateTimeMs, 400.0f);
}

TEST_F(CpuEmitterTest, SmallRatesCarryTheFraction) {
    // 1000 × 0.016 / 200 = 0.08 particles per 16 ms frame.
    emitter_.rate = 1000.0f;
    int emitted = 0;
    for (int frame = 0; frame <= 26; ++frame) {
        emitted += emitter_.Update(16.0f * static_cast<float>(frame));
        if (frame == 12) {
            EXPECT_EQ(emitted, 0);
            EXPECT_NEAR(emitter_.emissionAccumulator, 0.96f, 1e-5f);
        }
    }
    // Frame 0 has no length; the 26 after it add 26 × 0.08 = 2.08, hence two whole particles.
    EXPECT_EQ(emitted, 2);
}

TEST_F(CpuEmitterTest, SimulateEmitsStepsAndRecordsLiveParticles) {
    emitter_.Simulate(0);
    EXPECT_EQ(emitter_.liveCount, 0u);
    // 3 ms: three new particles, not stepped in the frame of their emission.
    emitter_.Simulate(3);
    ASSERT_EQ(emitter_.liveCount, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const QXC::EmitterRenderRecord& r = emitter_.renderRecords[i];
        EXPECT_EQ(r.fade, 1.0f);
        EXPECT_EQ(r.position, Vector3(0, 0, 0));
        EXPECT_EQ(r.velocity, Vector3(0, 2, 0));
        EXPECT_FLOAT_EQ(r.phaseOrSize, emitter_.particles[i]->startPhase);
    }
    // 250 ms later: stepped, a quarter of their life gone; 250 more wanted, five slots left.
    emitter_.Simulate(253);
    EXPECT_EQ(emitter_.liveCount, static_cast<std::uint32_t>(kCount));
    const QXC::EmitterRenderRecord& stepped = emitter_.renderRecords[0];
    EXPECT_FLOAT_EQ(stepped.fade, 0.75f);
    EXPECT_NEAR(stepped.position.y, 0.5f, 1e-6f);
}

TEST_F(CpuEmitterTest, ParticleDyingInItsStepIsReemitted) {
    // SetParticleCount only adds to the pool, so cutting it to a single slot takes a direct
    // resize.
    emitter_.SetParticleCount(0);
    emitter_.particles.resize(1);
    emitter_.renderRecords.resize(1);
    emitter_.Simulate(0);
    emitter_.Simulate(1);
    ASSERT_EQ(emitter_.liveCount, 1u);
    const float firstPhase = emitter_.particles[0]->startPhase;
    // Past its 1000 ms: dies in the step and comes back new in the same frame.
    emitter_.Simulate(1500);
    EXPECT_EQ(emitter_.liveCount, 1u);
    EXPECT_EQ(emitter_.particles[0]->ageMs, 0.0f);
    // A fresh phase shows that the slot was initialised again rather than merely given age 0.
    EXPECT_NE(emitter_.particles[0]->startPhase, firstPhase);
}

// Age 0 is within a lifetime of 0, so the particle is live, and its fade is 0 instead of the
// undefined 0 / 0.
TEST_F(CpuEmitterTest, ZeroLifetimeGivesZeroFade) {
    emitter_.minInitialLifetimeMs = 0.0f;
    emitter_.maxInitialLifetimeMs = 0.0f;
    emitter_.Simulate(0);
    emitter_.Simulate(1);
    ASSERT_EQ(emitter_.liveCount, 1u);
    EXPECT_EQ(emitter_.renderRecords[0].fade, 0.0f);
}

TEST_F(CpuEmitterTest, MotionFollowsTheNodeTransform) {
    // The node's Y axis turned onto -X, moved to (5, 0, 0).
    QXC::Matrix4x4& world = emitter_.worldTransforms[0];
    world.Translate(Vector3(5, 0, 0));
    world.Rotate(90.0f, Vector3(0, 0, 1), true);
    Vector3 velocity;
    Vector3 position;
    emitter_.InitParticleMotion(velocity, position);
    EXPECT_NEAR(velocity.x, -2.0f, 1e-5f);
    EXPECT_NEAR(velocity.y, 0.0f, 1e-5f);
    EXPECT_EQ(position, Vector3(5, 0, 0));

    // Leaving at 90 degrees from Y, somewhere in the aperture.
    world = QXC::Matrix4x4();
    emitter_.maxAngleDeg = 90.0f;
    emitter_.apertureX = 2.0f;
    emitter_.apertureY = 2.0f;
    for (int i = 0; i < 20; ++i) {
        emitter_.InitParticleMotion(velocity, position);
        // With a maximum of 90 degrees all twenty velocities must be horizontal: the angle used is
        // the maximum itself, not a draw below it, and only the heading around Y is left open.
        EXPECT_NEAR(std::hypot(velocity.x, velocity.z), 2.0f, 1e-5f);
        EXPECT_NEAR(velocity.y, 0.0f, 1e-5f);
        // Apertures are full widths, so 2 reaches 1 to either side, and the Y aperture spreads
        // along Z.
        EXPECT_LE(std::abs(position.x), 1.0f);
        EXPECT_LE(std::abs(position.z), 1.0f);
        EXPECT_EQ(position.y, 0.0f);
    }
}

// Inward means that, on X and on Z, velocity and position never share a sign; zero is allowed for
// a particle on the axis.
TEST_F(CpuEmitterTest, FireTurnsHorizontalVelocityInward) {
    emitter_.maxAngleDeg = 60.0f;
    emitter_.apertureX = 2.0f;
    emitter_.apertureY = 2.0f;
    emitter_.SetTypeFire();
    for (int i = 0; i < 50; ++i) {
        Vector3 velocity;
        Vector3 position;
        emitter_.InitParticleMotion(velocity, position);
        EXPECT_LE(velocity.x * position.x, 0.0f);
        EXPECT_LE(velocity.z * position.z, 0.0f);
    }
}

TEST_F(CpuEmitterTest, StepAddsTypeAccelerationAndTakesTheColour) {
    emitter_.acceleration = Vector3(1, 0, 0);
    emitter_.SetTypeSpark();
    emitter_.color = QXC::Vector4(0.5f, 0.25f, 1.0f, 1.0f);
    emitter_.Simulate(0);
    emitter_.Simulate(1);
    emitter_.Simulate(501);
    const Particle& p = *emitter_.particles[0];
    // The type acceleration of -10 adds to the emitter's own (1, 0, 0): over 0.5 s, X gains 0.5
    // and Y loses 5.
    EXPECT_FLOAT_EQ(p.velocity.x, 0.5f);
    EXPECT_FLOAT_EQ(p.velocity.y, 2.0f - 5.0f);
    EXPECT_EQ(p.color, emitter_.color);
    EXPECT_FLOAT_EQ(p.ageMs, 500.0f);
}

TEST_F(CpuEmitterTest, AlphaTrackScalesTheColour) {
    emitter_.color = QXC::Vector4(0.5f, 1.0f, 0.2f, 0.3f);
    EXPECT_EQ(emitter_.GetColor(), emitter_.color);
    emitter_.alphaTrack = new QXC::KeyframeNode;
    emitter_.alpha = 0.5f;
    // With an alpha track the colour is scaled by alpha and its w becomes 1; without one it comes
    // back unchanged.
    EXPECT_EQ(emitter_.GetColor(), QXC::Vector4(0.25f, 0.5f, 0.1f, 1.0f));
}

TEST_F(CpuEmitterTest, SortPutsTheFarthestFirst) {
    QXC::Camera camera;
    camera.Perspective(60.0f, 100, 100, 1.0f, 100.0f);
    camera.LookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
    camera.Update(false);
    emitter_.liveCount = 3;
    emitter_.renderRecords[0].position = Vector3(0, 0, -5);
    emitter_.renderRecords[1].position = Vector3(0, 0, -20);
    emitter_.renderRecords[2].position = Vector3(3, 0, -10);
    emitter_.renderRecords[3].position = Vector3(0, 0, -90);  // not live
    emitter_.SetCamera(&camera);
    EXPECT_EQ(emitter_.renderRecords[0].position.z, -20.0f);
    EXPECT_EQ(emitter_.renderRecords[1].position.z, -10.0f);
    EXPECT_EQ(emitter_.renderRecords[2].position.z, -5.0f);
    // Sorting stops at liveCount; otherwise this farther record would come first.
    EXPECT_EQ(emitter_.renderRecords[3].position.z, -90.0f);
    // The camera is a local and dies before the fixture's emitter, which must not keep its
    // address.
    emitter_.SetCamera(nullptr);
}

} // namespace

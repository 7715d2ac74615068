// Emitter parameters and the fixed-step simulation.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>

#include "particle_test_support.h"
#include "qxc/serializer.h"
#include "scene5/particle_emitter.h"

namespace VTRL {
namespace {

using Testing::ParticleTest;

using ParticleEmitterTest = ParticleTest;

// The step is 1000 / rate cut to whole milliseconds, but at least 1: 48 gives 20.83 and so 20, and
// 3000 gives 0.33 and so 1. Rates of zero or less are logged and 48 is used.
TEST_F(ParticleEmitterTest, StepIsWholeMillisecondsOfTheStepRate)
{
    const struct {
        const char* rate;
        uint32_t step;
        bool logged;
    } cases[] = {
        {"48", 20, false}, {"3000", 1, false}, {"0.5", 2000, false}, {"0", 20, true}, {"-1", 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // Without this, the line logged for rate 0 would also satisfy the case of rate -1.
        os->ClearLines();
        ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
        Load(emitter, std::string("\"step_rate\": ") + c.rate);
        EXPECT_EQ(emitter.GetStep(), c.step);
        EXPECT_EQ(emitter.GetStepSeconds(), static_cast<float>(c.step) * 0.001f);
        EXPECT_EQ(os->Logged("step_rate"), c.logged);
        if (c.logged) {
            EXPECT_EQ(emitter.GetStepRate(), 48.0f);
        }
    }
}

// The count is limited after it has become unsigned, so -1 turns into 4294967295 and ends at 5000
// rather than 0. A count of 0 is kept and gives an emitter without storage.
TEST_F(ParticleEmitterTest, MaxParticleCountIsClampedAsAnUnsignedNumber)
{
    const struct {
        const char* count;
        uint32_t slots;
    } cases[] = {{"6000", 5000}, {"-1", 5000}, {"0", 0}, {"5000", 5000}, {"7", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
        Load(emitter, std::string(R"("emit_rate": 100, "max_particle_count": )") + c.count);
        emitter.Init();
        EXPECT_EQ(emitter.GetMaxParticleCount(), c.slots);
        EXPECT_EQ(emitter.GetParticles().size(), c.slots);
        // A rate of 100 gives 2 particles per 20 ms step, so 50 steps emit 100. With 5000 slots
        // all 100 are in the ring; with 7 slots the ring stays full at 7; with none, emission must
        // do nothing.
        Testing::ParticleTest::Run(emitter, 0, 1000, 20);
        EXPECT_EQ(emitter.GetRingLength(), c.slots == 0 ? 0u : std::min(c.slots, 100u));
        EXPECT_EQ(emitter.GetLiveCount(), c.slots == 0 ? 0u : std::min(c.slots, 100u));
    }
}

TEST_F(ParticleEmitterTest, DefaultsAndValidation)
{
    ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
    EXPECT_EQ(emitter.GetMaxParticleCount(), 1000u);
    EXPECT_EQ(emitter.GetParticles().size(), 1000u);
    EXPECT_EQ(emitter.GetFlipbook().GetRows(), 4u);
    EXPECT_EQ(emitter.GetFlipbook().GetColumns(), 4u);
    EXPECT_EQ(emitter.GetFlipbook().GetCellCount(), 16u);
    EXPECT_EQ(emitter.GetStep(), 20u);
    EXPECT_EQ(emitter.GetParameterFilename(), "emitters/e.json");

    // Writing lists every key in file order.
    QXC::JsonSerializer out(true);
    emitter.Serialize(out);
    const char* const keys[] = {"step_rate", "max_particle_count", "flipbook_randomize_start_frame", "emit_rate",
                                "aperture", "base_size_min"};
    // Stops the test before the loop could index past the end of a shorter list.
    ASSERT_GE(out.value.members().size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(out.value.members()[i].first, keys[i]);
    // The loop checks the names and order of the leading keys; the total catches a key added or
    // dropped after them.
    EXPECT_EQ(out.value.members().size(), 43u);
    // Parameters are stored as float, so the expected number is the float widened to double; 0.33
    // written as a double would differ in the low digits.
    EXPECT_EQ(out.value["size_curve_1"][0].number(), static_cast<double>(0.33f));
    EXPECT_EQ(out.value["emit_rotation_min"].number(), static_cast<double>(-20.6f));

    // Each value lies outside its range except shade_factor, which must come through unchanged.
    // Vectors are limited per component, so an aperture of (-1, 2, -3) becomes (0, 2, 0) and keeps
    // its valid middle value.
    Load(emitter, R"("roundness": 2, "additive_factor": -1, "shade_factor": 0.5, "lifespan_min": -3,)"
                  R"("base_size_max": -1, "air_resistance": -2, "base_opacity": -1, "aperture": [-1, 2, -3],)"
                  R"("turbulence_amplitude_max": [-1, 1, -1], "emit_velocity_min": -4)");
    EXPECT_EQ(emitter.roundness, 1.0f);
    EXPECT_EQ(emitter.additive_factor, 0.0f);
    EXPECT_EQ(emitter.shade_factor, 0.5f);
    EXPECT_EQ(emitter.lifespan_min, 0.0f);
    EXPECT_EQ(emitter.base_size_max, 0.0f);
    EXPECT_EQ(emitter.air_resistance, 0.0f);
    EXPECT_EQ(emitter.base_opacity, 0.0f);
    EXPECT_EQ(emitter.aperture, QXC::Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(emitter.turbulence_amplitude_max, QXC::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(emitter.emit_velocity_min, -4.0f);  // not limited
}

// Between two points the value is linear: 0.125 is halfway to 0.25 and gives 0.5, and 0.875 is
// halfway from 1.0 down to 0.5 and gives 0.75. Outside the points the nearest end value holds, and
// NaN gives 0 instead of spreading into the result.
TEST_F(ParticleEmitterTest, CurvesInterpolateBetweenSortedPoints)
{
    const ParticleCurve curve = {{0.0f, 0.0f}, {0.25f, 1.0f}, {0.75f, 1.0f}, {1.0f, 0.5f}};
    const struct {
        float x, y;
    } cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.125f, 0.5f}, {0.5f, 1.0f}, {0.875f, 0.75f}, {1.0f, 0.5f}, {3.0f, 0.5f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(EvaluateCurve(curve, c.x), c.y) << c.x;
}

// Each 20 ms step adds 0.02 to the accumulator, and a particle is emitted once it reaches 1. In
// float, 50 such additions end just below 1, so the particle comes one step later than exact
// arithmetic would give.
TEST_F(ParticleEmitterTest, FirstParticleOfRateOneComesOnStep51)
{
    ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
    Load(emitter, R"("emit_rate": 1, "lifespan_min": 10, "lifespan_max": 10)");
    emitter.Init();
    // The clock starts at 0, so the update to 20 already runs a step.
    Testing::ParticleTest::Run(emitter, 20, 1000, 20);  // steps 1 to 50
    EXPECT_EQ(emitter.GetRingLength(), 0u);
    EXPECT_LT(emitter.GetAccumulator(), 1.0f);
    EXPECT_GT(emitter.GetAccumulator(), 0.999f);
    emitter.Update(1020);
    EXPECT_EQ(emitter.GetRingLength(), 1u);
    EXPECT_TRUE(emitter.IsAlive(0));
    // The particle went into slot 0, which moves the write position to 1.
    EXPECT_EQ(emitter.GetNextSlot(), 1u);
}

TEST_F(ParticleEmitterTest, EmittingMoreThanTheSlotsOverwritesTheOldest)
{
    ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
    // 5 particles per 20 ms step into 3 slots.
    Load(emitter, R"("emit_rate": 250, "max_particle_count": 3, "lifespan_max": 10, "lifespan_min": 10)");
    emitter.Init();
    emitter.Update(20);
    EXPECT_EQ(emitter.GetRingLength(), 3u);
    // The five particles go to slots 0, 1, 2, 0, 1. The next write is at slot 2, which also holds
    // the oldest particle left, so in a full ring start and next slot are the same.
    EXPECT_EQ(emitter.GetNextSlot(), 2u);
    EXPECT_EQ(emitter.GetRingStart(), 2u);
    EXPECT_EQ(emitter.GetLiveCount(), 3u);
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(emitter.IsAlive(slot));
    // Five more from slot 2 on: (2 + 5) mod 3 = 1.
    emitter.Update(40);
    EXPECT_EQ(emitter.GetRingStart(), 1u);  // (2 + 8 mod 3) mod 3
    EXPECT_EQ(emitter.GetNextSlot(), 1u);
}

// One particle per step with a life of 0.1 s. Emission is then turned off, so later updates can
// only age what is there, and the ring has to shrink to nothing.
TEST_F(ParticleEmitterTest, ExpiredParticlesLeaveTheRingFromItsStart)
{
    ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
    Load(emitter, R"("emit_rate": 50, "lifespan_min": 0.1, "lifespan_max": 0.1, "max_particle_count": 10)");
    emitter.Init();
    Testing::ParticleTest::Run(emitter, 20, 100, 20);
    EXPECT_GT(emitter.GetRingLength(), 0u);
    emitter.rate_override = true;
    emitter.emit_rate = 0.0f;
    // The last particle is emitted by 100 ms and has expired near 200, so running to 400 leaves
    // ample margin.
    Testing::ParticleTest::Run(emitter, 120, 400, 20);
    EXPECT_EQ(emitter.GetRingLength(), 0u);
    EXPECT_EQ(emitter.GetLiveCount(), 0u);
    for (uint32_t slot = 0; slot < 10; ++slot)
        EXPECT_FALSE(emitter.IsAlive(slot));
}

// Either kind of jump moves the clock to the new time and drops the remainder, but runs no step
// and emits nothing.
TEST_F(ParticleEmitterTest, TimeBackwardsOrBeyondTheLifespanAdvancesNothing)
{
    const struct {
        const char* name;
        // The second target is 4001 ms after the last update at 1015.
        int32_t to;
    } cases[] = {{"backwards", 500}, {"beyond lifespan_max", 1015 + 4001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleEmitter emitter(nullptr, "e", nullptr, nullptr);
        Load(emitter, Testing::kBusyEmitter);
        emitter.Init();
        // The first update leaves 10 ms over, and each later stride of 20 completes one step, so
        // 10 ms are still left at 1010.
        Testing::ParticleTest::Run(emitter, 10, 1010, 20);
        emitter.Update(1015);  // 10 ms left from the first update, 5 more
        ASSERT_EQ(emitter.GetTimeRemainder(), 15u);
        const std::vector<uint32_t> before = ParticleTest::State(emitter);
        const float first_age = emitter.GetParticles()[0].age;
        const uint32_t ring = emitter.GetRingLength();
        emitter.Update(c.to);
        EXPECT_EQ(emitter.GetTimeRemainder(), 0u);
        EXPECT_EQ(emitter.GetLastUpdateTime(), c.to);
        EXPECT_EQ(emitter.GetRingLength(), ring);
        const std::vector<uint32_t> after = ParticleTest::State(emitter);
        // The particle records, which follow the 124 words of the emitter's fields.
        ASSERT_EQ(after.size(), before.size());
        // The words before the records are left out of the comparison, since the clock has rightly
        // changed.
        EXPECT_TRUE(std::equal(before.begin() + 124, before.end(), after.begin() + 124));
        // The clock continues from the new time.
        emitter.Update(c.to + 19);
        // 19 ms is one short of a step, so nothing moves; the next millisecond completes it and
        // the remainder returns to 0.
        EXPECT_EQ(emitter.GetTimeRemainder(), 19u);
        EXPECT_EQ(emitter.GetRingLength(), ring);
        emitter.Update(c.to + 20);
        EXPECT_EQ(emitter.GetTimeRemainder(), 0u);
        EXPECT_NE(emitter.GetParticles()[0].age, first_age);
    }
}

// States are compared as words, so a difference in the last bit of a float fails the test.
TEST_F(ParticleEmitterTest, TwoRunsGiveBitIdenticalStates)
{
    ParticleEmitter a(nullptr, "a", nullptr, nullptr);
    ParticleEmitter b(nullptr, "b", nullptr, nullptr);
    for (ParticleEmitter* e : {&a, &b}) {
        Load(*e, Testing::kBusyEmitter);
        e->worldTransforms[0].Translate({1.0f, 2.0f, 3.0f});
        e->Init();
    }
    // The uneven times include a gap of 1 ms, which completes no step, a move back from 300 to
    // 299, and long gaps that run many steps in one update.
    for (int32_t t : {0, 17, 40, 41, 90, 300, 299, 1000, 1777, 2500}) {
        a.Update(t);
        b.Update(t);
    }
    // Makes sure that the comparison covers many live particles and not two nearly empty emitters.
    ASSERT_GT(a.GetLiveCount(), 100u);
    EXPECT_EQ(ParticleTest::State(a), ParticleTest::State(b));
    // Emitted around the emitter's position, moving.
    const Particle& p = a.GetParticles()[a.GetRingStart()];
    EXPECT_NEAR(p.position.x, 1.0f, 5.0f);
    EXPECT_GT(p.age, 0.0f);
    EXPECT_GE(p.base_size, 0.5f);
    EXPECT_LE(p.base_size, 2.0f);
    EXPECT_LT(p.flipbook_frame, 17u);
}

}  // namespace
}  // namespace VTRL

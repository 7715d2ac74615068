/*
 * Checks how the CPU emitter reads its parameter file and rate track, and how the scene and the
 * factory create it. The fixture installs a recording OS, writes small files into its own data
 * folder and registers the factory with the scene. The tests then either call Serialize on an
 * emitter built by hand or let ReadEmitter do the whole sequence, and compare the fields directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dx11tests/animated_emitter.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "qxc/testing/test_scene.h"
#include "qxc/testing/track_writer.h"

namespace {

using QXC::AnimatedEmitter;
using QXC::Vector3;
using QXC::Testing::TrackTree;

// A scene of version 2 over a fresh data folder, with the CPU emitter factory under type 6.
class EmitterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        os_ = QXC::Testing::RecordingOS::Install();
        scene_.GetFactories()[QXC::OBJECT_EMITTER_6] = &factory_;
    }
    // Releases the global installed in SetUp, so that no test leaves it to the next.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    void WriteParameters(const std::string& name, const std::string& text) {
        folder_.Write("emitters/" + name, text);
    }
    // A track whose value is the time in seconds.
    void WriteRampTrack(const std::string& name) {
        // Ten seconds long (1 / 0.1) and running from 0 to 10, so 2 s gives 2.
        QXC::Testing::WriteTrackFile(folder_.Path() / "animations" / name,
                                     TrackTree::Leaf({.type = 2, .start = 0.0f, .inverseDuration = 0.1f,
                                                      .first = {0, 0, 0, 1}, .second = {10, 0, 0, 1}}));
    }

    QXC::Testing::RecordingOS* os_ = nullptr;
    QXC::Testing::DataFolder folder_;
    QXC::Testing::TestScene scene_{2};
    QXC::AnimatedEmitterFactory factory_;
};

// Keys are case-sensitive: the capitalised Rate on the last line does not displace the 400. The
// unknown key and the blank line are passed over.
TEST_F(EmitterFileTest, EveryKeyOfTheParameterFile) {
    WriteParameters("torch",
                    "type fire\n"
                    "rate 400\n"
                    "max_angle 30\n"
                    "aperture_x 0.5\n"
                    "aperture_y 0.25\n"
                    "min_initial_velocity 1.5\n"
                    "max_initial_velocity 2.5\n"
                    "min_initial_lifetime 300\n"
                    "max_initial_lifetime 900\n"
                    "accelerationX 1\n"
                    "accelerationZ -2\n"
                    "color 0.5 0.25 0.125\n"
                    "unknown_key 7\n"
                    "\n"
                    "Rate 9\n");
    AnimatedEmitter emitter("torch", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    emitter.Serialize(scene_);
    EXPECT_EQ(emitter.type, QXC::EMITTER_FIRE);
    // Both this and the upward type acceleration come from the word fire, not from keys of their
    // own.
    EXPECT_TRUE(emitter.inward);
    EXPECT_EQ(emitter.typeAcceleration, Vector3(0, 1, 0));
    EXPECT_EQ(emitter.GetRate(), 400.0f);
    EXPECT_EQ(emitter.GetMaxAngle(), 30.0f);
    EXPECT_EQ(emitter.GetApertureX(), 0.5f);
    EXPECT_EQ(emitter.GetApertureY(), 0.25f);
    EXPECT_EQ(emitter.GetMinInitialVelocity(), 1.5f);
    EXPECT_EQ(emitter.GetMaxInitialVelocity(), 2.5f);
    EXPECT_EQ(emitter.GetMinInitialLifetime(), 300.0f);
    EXPECT_EQ(emitter.GetMaxInitialLifetime(), 900.0f);
    // The two keys build on each other; Y, which has no key here, is 0.
    EXPECT_EQ(emitter.GetAcceleration(), Vector3(1, 0, -2));
    EXPECT_EQ(emitter.color, QXC::Vector4(0.5f, 0.25f, 0.125f, 1.0f));
    // The file names no count; reading it sets up 1000 particles with a render record each.
    EXPECT_EQ(emitter.particleCount, 1000);
    EXPECT_EQ(emitter.particles.size(), 1000u);
    EXPECT_EQ(emitter.renderRecords.size(), 1000u);
}

// The starting acceleration differs from the presets so that an untouched field can be told from a
// written one: steam keeps the 5 but clears inward. The unmatched words tried here, the empty one
// included, end as smoke.
TEST_F(EmitterFileTest, TypeWordsAndTheirPresets) {
    struct Case {
        const char* word;
        QXC::EmitterType type;
        Vector3 typeAcceleration;
        bool inward;
    };
    // Each emitter starts as fire with a type acceleration of (0, 5, 0).
    const Case cases[] = {
        {"spark", QXC::EMITTER_SPARK, {0, -10, 0}, true},
        {"fire", QXC::EMITTER_FIRE, {0, 1, 0}, true},
        {"smoke", QXC::EMITTER_SMOKE, {0, 1, 0}, false},
        {"steam", QXC::EMITTER_STEAM, {0, 5, 0}, false},
        {"Smoke", QXC::EMITTER_SMOKE, {0, 1, 0}, false},
        {"lava", QXC::EMITTER_SMOKE, {0, 1, 0}, false},
        {"", QXC::EMITTER_SMOKE, {0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        WriteParameters("typed", std::string("type ") + c.word + "\n");
        AnimatedEmitter emitter("typed", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
        emitter.type = QXC::EMITTER_FIRE;
        emitter.inward = true;
        emitter.typeAcceleration = Vector3(0, 5, 0);
        emitter.Serialize(scene_);
        EXPECT_EQ(emitter.type, c.type) << c.word;
        EXPECT_EQ(emitter.typeAcceleration, c.typeAcceleration) << c.word;
        EXPECT_EQ(emitter.inward, c.inward) << c.word;
    }
}

// One key is enough to clear the other axes: the 4s in X and Z become 0, while Y takes -3.
TEST_F(EmitterFileTest, AccelerationKeysReplaceTheWholeVector) {
    WriteParameters("drop", "accelerationY -3\n");
    AnimatedEmitter emitter("drop", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    emitter.acceleration = Vector3(4, 4, 4);
    emitter.Serialize(scene_);
    EXPECT_EQ(emitter.GetAcceleration(), Vector3(0, -3, 0));
}

TEST_F(EmitterFileTest, MissingFileChangesNothing) {
    AnimatedEmitter emitter("absent", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    emitter.rate = 12.0f;
    emitter.Serialize(scene_);
    EXPECT_EQ(emitter.rate, 12.0f);
    EXPECT_TRUE(emitter.particles.empty());
    EXPECT_EQ(emitter.particleCount, 0);
    EXPECT_TRUE(os_->Lines().empty());

    // The file does exist at the place this name leads to, so the empty pool shows that the name
    // itself is not followed.
    AnimatedEmitter escaping("../outside", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    folder_.Write("outside", "rate 5\n");
    escaping.Serialize(scene_);
    EXPECT_TRUE(escaping.particles.empty());
}

TEST_F(EmitterFileTest, RateFollowsItsTrackAtThePreviousFrameTime) {
    WriteRampTrack("flicker_rate");
    WriteParameters("flame", "rate 50\nrate_track flicker_rate\nrate_track no_such_track\n");
    AnimatedEmitter emitter("flame", QXC::OBJECT_EMITTER_6, nullptr, nullptr);
    emitter.Serialize(scene_);
    // The second name does not load: the first track stays.
    ASSERT_NE(emitter.rateTrack, nullptr);
    EXPECT_EQ(emitter.rateTrackName, "no_such_track");

    emitter.ResetToStart();
    // The first update after a start has frame time 0 and emits nothing, but it sets the time at
    // which the track is read.
    emitter.Update(2000.0f);
    EXPECT_FLOAT_EQ(emitter.GetRate(), 2.0f);
    // Evaluated before the time moves on.
    emitter.Update(3000.0f);
    // The expected value uses the rate at 2 s, not at 3 s, times a frame of 1 s over 200: 0.01.
    EXPECT_FLOAT_EQ(emitter.emissionAccumulator, 2.0f * 1.0f / 200.0f);
}

// The running flag and the time of -1 show that the reader also starts the emitter, but has not
// yet updated it.
TEST_F(EmitterFileTest, SceneReaderCreatesReadsAndStartsTheEmitter) {
    WriteParameters("embers", "type spark\nmax_initial_lifetime 100\n");
    QXC::Node* node = scene_.ReadEmitter("embers", nullptr, nullptr);
    // No parent was given, so the test has to own the node.
    std::unique_ptr<QXC::Node> owned(node);
    auto* emitter = dynamic_cast<AnimatedEmitter*>(node);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetType(), QXC::OBJECT_EMITTER_6);
    EXPECT_EQ(emitter->GetName(), "embers");
    EXPECT_EQ(emitter->emitterName, "embers");
    EXPECT_EQ(emitter->type, QXC::EMITTER_SPARK);
    EXPECT_TRUE(emitter->running);
    EXPECT_EQ(emitter->lastUpdateTimeMs, -1.0f);
    EXPECT_EQ(emitter->particles.size(), 1000u);
}

// The parent passed to Create is enough to link the child; the test adds nothing to the list
// itself.
TEST_F(EmitterFileTest, FactoryAttachesToTheParent) {
    QXC::Node parent("root", QXC::OBJECT_MESH_NODE, nullptr, nullptr);
    QXC::Object* created = factory_.Create("child", &parent, nullptr);
    ASSERT_EQ(parent.children.size(), 1u);
    EXPECT_EQ(parent.children[0], created);
    EXPECT_EQ(created->GetType(), QXC::OBJECT_EMITTER_6);
    EXPECT_NE(dynamic_cast<AnimatedEmitter*>(created), nullptr);
}

} // namespace

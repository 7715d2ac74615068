// Engine2's clock, play time and debug keys, on a loaded stand-in scene.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <qxc/actor.h>
#include <qxc/material.h>
#include <qxc/mesh.h>
#include <qxc/node.h>
#include <qxc/testing/test_scene.h>

#include "engine2_fixture.h"

namespace {

using engine2testing::Engine2Fixture;
using engine2testing::ProbeEngine2;

// These codes repeat the ones private to engine2_controls.cpp and must change together with them.
constexpr int kTab = 258;
constexpr int kRight = 262;
constexpr int kLeft = 263;
constexpr int kDown = 264;
constexpr int kUp = 265;
constexpr int kPageUp = 266;
constexpr int kPageDown = 267;
constexpr int kF4 = 293;
constexpr int kF5 = 294;
constexpr int kF6 = 295;
constexpr int kF7 = 296;
constexpr int kF8 = 297;
constexpr int kF9 = 298;
constexpr int kF10 = 299;
constexpr int kShift = 340;
constexpr int kControl = 341;

// One call of animate: the run's time and the keys that are down during it. A key is released by
// leaving it out of the next frame.
struct Frame {
    int timeMs;
    std::vector<int> keys;
};

class Engine2Controls : public Engine2Fixture {
protected:
    void SetUp() override {
        Engine2Fixture::SetUp();
        // Loading runs init, so each test starts with the clock at zero, speed 1 and no pause.
        engine_ = loadedStandIn();
    }

    // The frame's keys, then animate; the animation time it gave.
    int step(const Frame& frame) {
        // The keys must be set first, because animate reads them.
        engine_->setKeys(frame.keys);
        engine_->animate(frame.timeMs);
        return engine_->animationTimeMs();
    }

    UVQ_Scene& scene() { return *engine_->GetScene(); }

    std::unique_ptr<ProbeEngine2> engine_;
};

TEST_F(Engine2Controls, TheClockFollowsTheRunTimeAndRestartsWithIt) {
    // The second 40 is a frame without advance, and 10 after 1000 is a restart, which must set the
    // clock back to 10 rather than hold it at 1000.
    const int times[] = {0, 16, 40, 40, 1000, 10, 30};
    for (int t : times) {
        EXPECT_EQ(step({t, {}}), t);
        EXPECT_EQ(scene().animationTimeMs, static_cast<std::uint32_t>(t));
    }
}

TEST_F(Engine2Controls, ClockKeys) {
    // The expected list holds one animation time for each frame.
    struct Case {
        const char* name;
        std::vector<Frame> frames;
        std::vector<int> expected;
    };
    // A key acts after the frame's own advance. F8 at 100 leaves that frame at 100, the next adds
    // 100 × 1.25 to give 225, F5 at 300 still sees 350, and then 100 more gives 450. Likewise F6
    // at 300 ends the pause but the clock moves again only at 400. F9 adds two further steps, so
    // the first 100 ms give 300. F4 at 100 would give -100 and is held at 0. A restart sets a
    // running clock to the run's time, 200, while a paused one keeps its 500.
    const Case cases[] = {
        {"F6 pauses and resumes", {{0, {}}, {100, {kF6}}, {200, {}}, {300, {kF6}}, {400, {}}}, {0, 100, 100, 100, 200}},
        {"F8 and F5 change the speed from the next frame",
         {{0, {}}, {100, {kF8}}, {200, {}}, {300, {kF5}}, {400, {}}},
         {0, 100, 225, 350, 450}},
        {"F7 resets the speed", {{0, {}}, {100, {kF8}}, {200, {kF8}}, {300, {kF7}}, {400, {}}}, {0, 100, 225, 350, 450}},
        {"F8 twice", {{0, {}}, {100, {kF8}}, {200, {}}, {300, {kF8}}, {400, {}}}, {0, 100, 225, 350, 500}},
        {"F9 runs three times as fast", {{0, {}}, {100, {kF9}}, {200, {kF9}}, {300, {}}}, {0, 300, 600, 700}},
        {"F9 uses this frame's speed", {{0, {}}, {100, {kF9, kF8}}}, {0, 350}},
        {"F4 runs backwards", {{0, {}}, {1000, {}}, {1100, {kF4}}, {1200, {kF4}}}, {0, 1000, 900, 800}},
        {"F4 stops at the start", {{0, {}}, {100, {kF4}}, {200, {kF4}}, {300, {}}}, {0, 0, 0, 100}},
        {"F10 jumps", {{0, {}}, {50, {kF10}}, {60, {}}}, {0, 4152, 4162}},
        {"a restart after F10 follows the run", {{0, {}}, {500, {kF10}}, {200, {}}}, {0, 4152, 200}},
        {"paused through a restart", {{0, {}}, {500, {kF6}}, {200, {}}, {300, {kF6}}}, {0, 500, 500, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is shared by the process, so without a new load the speed or pause of one case
        // would carry over to the next.
        engine_ = loadedStandIn();
        std::vector<int> times;
        for (const Frame& frame : c.frames) times.push_back(step(frame));
        EXPECT_EQ(times, c.expected);
    }
}

TEST_F(Engine2Controls, AKeyHeldOverFramesIsPressedOnce) {
    // Braces evaluate their elements from left to right, so the frames run in the order written.
    const std::vector<int> times = {step({0, {}}), step({100, {kF8}}), step({200, {kF8}}), step({300, {kF8}}),
                                    step({400, {}})};
    // One press gives 1.25 for the rest, hence 125 a frame. If the held key counted again, the
    // frame at 300 would already reach 375.
    EXPECT_EQ(times, (std::vector<int>{0, 100, 225, 350, 475}));
    EXPECT_EQ(Engine2::GetTimeControl().speed, 1.25);
}

TEST_F(Engine2Controls, InitResetsTheProcessWideClock) {
    step({0, {}});
    step({100, {kF8}});
    step({200, {kF6}});
    // A reference to the shared state, so the checks after the second load see the reset without
    // fetching it again.
    const Engine2::TimeControl& time = Engine2::GetTimeControl();
    EXPECT_EQ(time.previousTimeMs, 200);
    EXPECT_TRUE(time.paused);

    // Another engine shares the state until its init resets it.
    std::unique_ptr<ProbeEngine2> second = loadedStandIn();
    EXPECT_EQ(time.previousTimeMs, 0);
    EXPECT_EQ(time.clockMs, 0.0);
    EXPECT_EQ(time.speed, 1.0);
    EXPECT_FALSE(time.paused);
    // The initial value; a frame without modifier keys sets it to 2.
    EXPECT_EQ(time.freeCameraSpeed, 1.0);
    // The previous time was reset too, so the advance is counted from 0 and gives 50.
    second->animate(50);
    EXPECT_EQ(second->animationTimeMs(), 50);
}

TEST_F(Engine2Controls, PlayTimeOfTheDescriptionOrElseTheScenes) {
    // Set after loading, which works because animate reads the play time on every call.
    descriptor_.SetPlayTime(100);
    EXPECT_TRUE(engine_->animate(99));
    // The limit itself already ends the run.
    EXPECT_FALSE(engine_->animate(100));
    // The scene's settings say 3000.
    descriptor_.SetPlayTime(-1);
    EXPECT_TRUE(engine_->animate(2999));
    EXPECT_FALSE(engine_->animate(3000));
    // Zero is not treated as unset: even the frame at time 0 is the last.
    descriptor_.SetPlayTime(0);
    EXPECT_FALSE(engine_->animate(0));
}

TEST_F(Engine2Controls, CameraSpeedFromTheModifierKeys) {
    struct Case {
        std::vector<int> keys;
        double speed;
    };
    // Shift replaces the base speed of 2 by 30, and control takes a tenth of either, so both
    // together give 3.
    const Case cases[] = {{{}, 2.0}, {{kShift}, 30.0}, {{kControl}, 0.2}, {{kShift, kControl}, 3.0}};
    int t = 0;
    for (const Case& c : cases) {
        // The time advances within the call, so each case is a new frame. The products with 0.1
        // are inexact, which is why the check allows rounding.
        step({t += 10, c.keys});
        EXPECT_DOUBLE_EQ(Engine2::GetTimeControl().freeCameraSpeed, c.speed) << t;
    }
}

// Each key moves the free camera as the scene's own call with the step (the frame's time
// advance, 10 ms when it did not advance) and the camera speed would.
TEST_F(Engine2Controls, FreeCameraKeys) {
    using Move = std::function<void(QXC::SceneHandler&)>;
    // The expected move is called on a second scene with the amount worked out by hand.
    struct Case {
        const char* name;
        std::vector<int> keys;
        int advanceMs;
        Move expected;
    };
    // The amounts are step × rate × speed. W over 100 ms gives 100 × 0.01 × 2 = 2; without time
    // the step is 10 ms and gives 0.2. Right with control gives 100 × 0.15 × 0.2 = 3, while down
    // with shift stays at 15 and page up with shift at 1, since shift does not affect them.
    const Case cases[] = {
        {"W", {'W'}, 100, [](QXC::SceneHandler& s) { s.FreeCameraMoveForward(2.0f); }},
        {"W with shift", {'W', kShift}, 100, [](QXC::SceneHandler& s) { s.FreeCameraMoveForward(30.0f); }},
        {"W without time", {'W'}, 0, [](QXC::SceneHandler& s) { s.FreeCameraMoveForward(0.2f); }},
        {"S with control", {'S', kControl}, 100, [](QXC::SceneHandler& s) { s.FreeCameraMoveForward(-0.2f); }},
        {"A", {'A'}, 100, [](QXC::SceneHandler& s) { s.FreeCameraStrafe(-2.0f); }},
        {"D", {'D'}, 50, [](QXC::SceneHandler& s) { s.FreeCameraStrafe(1.0f); }},
        {"up", {kUp}, 100, [](QXC::SceneHandler& s) { s.FreeCameraPitch(-15.0f); }},
        {"down with shift", {kDown, kShift}, 100, [](QXC::SceneHandler& s) { s.FreeCameraPitch(15.0f); }},
        {"left", {kLeft}, 100, [](QXC::SceneHandler& s) { s.FreeCameraYaw(-15.0f); }},
        {"right with control", {kRight, kControl}, 100, [](QXC::SceneHandler& s) { s.FreeCameraYaw(3.0f); }},
        {"page up with shift", {kPageUp, kShift}, 100, [](QXC::SceneHandler& s) { s.FreeCameraMoveUp(1.0f); }},
        {"page down", {kPageDown}, 100, [](QXC::SceneHandler& s) { s.FreeCameraMoveUp(-1.0f); }},
        {"W and D", {'W', 'D'}, 100,
         [](QXC::SceneHandler& s) {
             s.FreeCameraMoveForward(2.0f);
             s.FreeCameraStrafe(2.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_ = loadedStandIn();
        // Fixes the previous time at 1000, so the next frame advances by exactly advanceMs.
        step({1000, {}});
        // The animated camera would place the free camera again each frame.
        scene().freeCameraOn = true;
        // This scene takes over the engine's camera values before the move, so both start from the
        // same pose and any difference comes from the key.
        QXC::Testing::TestScene expected(2);
        expected.freeCameraTranslation = scene().freeCameraTranslation;
        expected.freeCameraBase = scene().freeCameraBase;
        expected.freeCameraPitch = scene().freeCameraPitch;
        expected.freeCameraYaw = scene().freeCameraYaw;
        expected.UpdateFreeCamera();
        c.expected(expected);

        // An advance of 0 repeats the time 1000 and so takes the 10 ms step.
        step({1000 + c.advanceMs, c.keys});
        EXPECT_EQ(scene().freeCameraEye, expected.freeCameraEye);
        EXPECT_EQ(scene().freeCameraTarget, expected.freeCameraTarget);
    }
}

TEST_F(Engine2Controls, ToggleKeys) {
    // The state is read through a function, so one sequence of frames serves all the switches.
    struct Case {
        int key;
        std::function<bool(UVQ_Scene&)> state;
    };
    const Case cases[] = {
        {'5', [](UVQ_Scene& s) { return s.GetRenderBits(); }},
        {'4', [](UVQ_Scene& s) { return s.tessellation; }},
        {'P', [](UVQ_Scene& s) { return s.motionBlur; }},
        {kTab, [](UVQ_Scene& s) { return s.freeCameraOn; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        engine_ = loadedStandIn();
        // Read rather than assumed, so the check holds for switches that start on as well as off.
        const bool initial = c.state(scene());
        step({10, {c.key}});
        EXPECT_EQ(c.state(scene()), !initial) << "pressed";
        // The key is still down from the frame before and must not toggle again.
        step({20, {c.key}});
        EXPECT_EQ(c.state(scene()), !initial) << "held";
        // A frame without the key releases it; otherwise the next one would still count as held.
        step({30, {}});
        step({40, {c.key}});
        EXPECT_EQ(c.state(scene()), initial) << "pressed again";
    }
}

TEST_F(Engine2Controls, BloomKeyTogglesAndSaysSo) {
    testing::internal::CaptureStdout();
    step({10, {'B'}});
    const bool first = scene().bloom;
    // Releases B so that the frame at 30 is a second press.
    step({20, {}});
    step({30, {'B'}});
    // Ends the capture before the checks, so that their failure messages are not swallowed by it.
    const std::string printed = testing::internal::GetCapturedStdout();
    // Bloom is on after loading, so the first press turns it off.
    EXPECT_FALSE(first);
    EXPECT_TRUE(scene().bloom);
    EXPECT_EQ(printed, "Bloom: disabled\nBloom: enabled\n");
}

TEST_F(Engine2Controls, TessellationKeysMoveTheFactorWhileHeld) {
    struct Case {
        int key;
        float car;
        float cliffs;
    };
    // Three frames of 0.1 move 16 by 0.3 in the key's own group, while the other group must stay
    // at 16.
    const Case cases[] = {{'8', 15.7f, 16.0f}, {'9', 16.3f, 16.0f}, {'6', 16.0f, 15.7f}, {'7', 16.0f, 16.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        engine_ = loadedStandIn();
        std::vector<QXC::Material*> materials;
        // The names match the patterns Engine2 passes for the car and the two cliffs.
        for (const char* name : {"vtrl4_car_disp", "vtrl4_cliff1_disp", "vtrl4_cliff2_disp"}) {
            materials.push_back(new QXC::Material(name));
            materials.back()->tessellationReserved = 16.0f;
            scene().materials.push_back(materials.back());
        }
        // The key stays down throughout: unlike the switches, these keys act on each frame.
        for (int t = 10; t <= 30; t += 10) step({t, {c.key}});
        // Repeated steps of 0.1 are not exact in float, hence the tolerance.
        EXPECT_NEAR(materials[0]->tessellationReserved, c.car, 1e-4f);
        EXPECT_NEAR(materials[1]->tessellationReserved, c.cliffs, 1e-4f);
        EXPECT_NEAR(materials[2]->tessellationReserved, c.cliffs, 1e-4f);
    }
}

TEST_F(Engine2Controls, KeyTwoLooksAtTheFirstActorsFirstMesh) {
    // Without an actor nothing moves.
    const QXC::Vector3 eye = scene().freeCameraEye;
    // With the list of actors empty the key must be ignored rather than read a first element.
    step({10, {'2'}});
    EXPECT_EQ(scene().freeCameraEye, eye);

    auto* actor = new QXC::Actor("xActor_car", false);
    actor->root = new QXC::Node("root", static_cast<QXC::ObjectType>(4), nullptr, actor);
    auto* body = new QXC::Mesh("body", actor->root, actor);
    // Places the mesh at (1, 2, 3) relative to its root.
    body->localTransform[12] = 1.0f;
    body->localTransform[13] = 2.0f;
    body->localTransform[14] = 3.0f;
    scene().actors.push_back(actor);
    // The mesh entered the actor's list through its constructor; the key would find nothing
    // otherwise.
    ASSERT_EQ(actor->meshes.size(), 1u);
    // The frame before places the mesh.
    step({20, {}});
    // The key reads the world transform before this frame is animated, so it depends on the frame
    // at 20.
    step({30, {'2'}});
    // The eye sits 5 above the mesh and 5 further along z: (1, 2 + 5, 3 + 5).
    EXPECT_EQ(scene().freeCameraEye, QXC::Vector3(1.0f, 7.0f, 8.0f));
    EXPECT_EQ(scene().freeCameraTarget, QXC::Vector3(1.0f, 2.0f, 3.0f));
}

TEST_F(Engine2Controls, SavedCameraAndTimeComeBack) {
    step({0, {}});
    step({1000, {}});
    scene().freeCameraEye = QXC::Vector3(1.0f, 2.0f, 3.0f);
    scene().freeCameraTarget = QXC::Vector3(4.0f, 5.0f, 6.0f);
    // Saved with the scene's time of the frame before.
    step({1500, {'M'}});
    // Overwritten so that the later check can pass only if loading brings the saved eye back.
    scene().freeCameraEye = QXC::Vector3();
    step({2000, {}});
    // The saved time wins over the advance to 2500. It is 1000 and not 1500, because M was handled
    // before the scene received its new time.
    EXPECT_EQ(step({2500, {'O'}}), 1000);
    EXPECT_TRUE(scene().freeCameraOn);
    EXPECT_EQ(scene().freeCameraEye, QXC::Vector3(1.0f, 2.0f, 3.0f));
    // The clock goes on from the loaded time by the run's advance of 100.
    EXPECT_EQ(step({2600, {}}), 1100);
}

TEST_F(Engine2Controls, KeyRRebuildsTheShaders) {
    // R is down in three frames, but the one at 20 continues the first press, so two builds are
    // expected.
    step({10, {'R'}});
    step({20, {'R'}});
    step({30, {}});
    step({40, {'R'}});
    EXPECT_EQ(standIn_->shaderBuilds, 2);
}

} // namespace

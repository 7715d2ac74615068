// The scene test object over the recording back end with a scripted scene: what it hands the
// scene and in which order, the scene's lifetime, the texture-format choice, and the keys and
// mouse drags of the free camera and the animation speed.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ngl/ngl_table.h"
#include "testbase/input_component.h"
#include "scene_test_fixture.h"

namespace vtrl_tests {
namespace {

using Strings = std::vector<std::string>;
using VTRL::SceneTestBase;
using VTRL::Vtrl5;
using Event = tfw::InputEvent;

class SceneTestBaseTest : public SceneTestFixture {};

float Distance(const QXC::Vector3& a, const QXC::Vector3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// A missing line gives lines.size(), so it compares as later than every line present. An order
// check with IndexOf on its right side therefore needs a separate check that the right-hand line
// exists.
size_t IndexOf(const Strings& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST_F(SceneTestBaseTest, LoadsRunsAndTerminatesTheSceneInTheHarnessOrder) {
    descriptor.raw_config["max_rendered_frames"] = 2;
    auto test = Make<Vtrl5>();
    EXPECT_EQ(test->GetScene(), nullptr);
    ASSERT_TRUE(test->init()) << test->result();
    ASSERT_NE(test->GetScene(), nullptr);
    // Both getters hand out what belongs to the scene, so they are null again once terminate has
    // deleted it.
    EXPECT_EQ(test->GetPipelineStatistics(), &test->GetScene()->m_pipeline_statistics);
    EXPECT_EQ(test->GetCcTrack(), test->GetScene()->GetCcTrack());
    EXPECT_NE(test->GetCcTrack(), nullptr);
    test->run();
    EXPECT_EQ(Group(*test).results.at(0).status, tfw::Result::OK);
    // The buffers come in sets of three that rotate: the warm-up uses 0 to 2, the first frame 3 to
    // 5, the second 6 to 8, and then the first set is handed out again. Animate gets 0 and 100
    // because a frame takes 100 ms.
    EXPECT_EQ(test->Scene()->events,
              (Strings{"GetCommandBufferConfiguration", "SetCommandBuffers 0 1 2", "SetViewportSize 0 0 64 32",
                       "SetPortraitMode 0", "Init", "WarmUp 1", "SetCommandBuffers 3 4 5", "Animate 0", "Render",
                       "SetCommandBuffers 6 7 8", "Animate 100", "Render", "SetCommandBuffers 0 1 2"}));
    EXPECT_FALSE(test->GetScene()->IsWarmingUp());

    const Strings& lines = platform.logLines;
    EXPECT_LT(IndexOf(lines, "Texture type=888"), IndexOf(lines, "Loading scene: scene.xml"));
    EXPECT_LT(IndexOf(lines, "Loading scene: scene.xml"), IndexOf(lines, "Init scene..."));
    // This closes the chain of comparisons: the last line is present, and the two before it have
    // smaller indices, so they are present too.
    EXPECT_LT(IndexOf(lines, "Init scene..."), lines.size());

    // Clearing here leaves only the events of terminate to compare.
    notes.hostEvents.clear();
    EXPECT_TRUE(test->terminate());
    // Run left the host context released; the scene and the rest go with it current.
    EXPECT_EQ(notes.hostEvents, (Strings{"makeCurrent", "~scene", "makeCurrent", "doneCurrent"}));
    EXPECT_EQ(test->GetScene(), nullptr);
    EXPECT_EQ(test->GetPipelineStatistics(), nullptr);
    EXPECT_EQ(test->GetCcTrack(), nullptr);
    // The scene went while the components and the graphics layer's context still existed.
    EXPECT_EQ(notes.deletedWith, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    test.reset();
    // Destroying the test after terminate must not delete the scene a second time, so the count
    // stays at one.
    EXPECT_EQ(notes.deletedWith.size(), 1u);
}

TEST_F(SceneTestBaseTest, TheDestructorDeletesTheSceneBeforeTheComponentsAndTheContext) {
    auto test = Make<Vtrl5>();
    ASSERT_TRUE(test->init()) << test->result();
    // There is no terminate call here, so the destructor alone has to take things down in the
    // right order.
    test.reset();
    EXPECT_EQ(notes.deletedWith, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    EXPECT_EQ(QXC::g_os, nullptr);
}

TEST_F(SceneTestBaseTest, TheSceneTakesTheSettingsBeforeItLoads) {
    descriptor.raw_config["force_highp"] = true;
    descriptor.raw_config["single_frame"] = 1500;
    descriptor.raw_config["wg_sizes"] = "lum:8x8";
    descriptor.raw_config["texture_type"] = "ETC2";
    descriptor.raw_config["particle_save_frames"] = "7,3";
    descriptor.raw_config["gi_use_texture_sh_atlas"] = true;
    descriptor.raw_config["adaptation_mode"] = 2;
    descriptor.raw_config["hdr_save_luminance_values"] = true;
    auto test = Make<Vtrl5>();
    // The scene already holds frame 1 before the settings arrive. The configured "7,3" is added to
    // it and the list ends up sorted, giving 1, 3, 7 below instead of replacing the entry.
    test->prepareScene = [](ScriptedScene& scene) { scene.m_particle_save_frames = {1}; };
    ASSERT_TRUE(test->init()) << test->result();
    VTRL::SceneBase& scene = *test->GetScene();
    EXPECT_TRUE(scene.IsForceHighp());
    EXPECT_EQ(scene.m_single_frame, 1500);
    EXPECT_EQ(scene.m_wg_sizes, "lum:8x8");
    EXPECT_EQ(scene.GetTextureType(), "ETC2");
    EXPECT_EQ(scene.m_render_targets, std::vector<uint32_t>{0});
    EXPECT_EQ(scene.m_particle_save_frames, (std::vector<int32_t>{1, 3, 7}));
    EXPECT_TRUE(scene.m_gi_use_texture_sh_atlas);
    EXPECT_EQ(scene.m_adaptation_mode, 2);
    EXPECT_TRUE(scene.m_hdr_save_luminance_values);
    EXPECT_EQ(scene.animationTimeMs, 0u) << "the warm-up leaves the scene at time 0";
}

// The longer side always becomes the viewport width, so a 1080 by 1920 surface gives 1920 by 1080
// with the portrait flag set. A square surface counts as landscape.
TEST_F(SceneTestBaseTest, TheViewportIsLandscapeAndThePortraitFlagTellsTheSurface) {
    const struct {
        int32_t width, height;
        const char* viewport;
        bool portrait;
    } cases[] = {
        {64, 32, "SetViewportSize 0 0 64 32", false},
        {1080, 1920, "SetViewportSize 0 0 1920 1080", true},
        {48, 48, "SetViewportSize 0 0 48 48", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewport);
        descriptor.env.width = c.width;
        descriptor.env.height = c.height;
        auto test = Make<Vtrl5>();
        ASSERT_TRUE(test->init()) << test->result();
        const Strings& events = test->Scene()->events;
        EXPECT_NE(std::find(events.begin(), events.end(), c.viewport), events.end());
        EXPECT_EQ(test->GetScene()->m_portrait_mode, c.portrait);
        EXPECT_EQ(test->GetScene()->m_viewport_x, 0);
        EXPECT_EQ(test->GetScene()->m_viewport_y, 0);
    }
}

// The scene is handed the texture of each frame, which its last pass writes: on screen the back
// buffer; off screen the manager's two textures in turn, which the mosaic takes its tiles from.
TEST_F(SceneTestBaseTest, EachFrameRendersIntoTheTextureTheScreenManagerTakesItFrom) {
    const struct {
        const char* name;
        int screenMode;
        size_t textures;
    } cases[] = {
        {"on screen", 0, 1},
        {"off screen", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The notes are shared by the cases, so the frames of the one before would spoil the count
        // of four.
        notes.frames.clear();
        descriptor.raw_config["screenmode"] = c.screenMode;
        descriptor.raw_config["test_width"] = 96;
        descriptor.raw_config["test_height"] = 54;
        descriptor.raw_config["max_rendered_frames"] = 4;
        auto test = Make<Vtrl5>();
        ASSERT_TRUE(test->init()) << test->result();
        test->run();
        ASSERT_EQ(notes.frames.size(), 4u);
        std::set<uint32_t> used;
        for (size_t frame = 0; frame < notes.frames.size(); ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            const FrameNote& note = notes.frames[frame];
            // The target the scene was handed must be the one the screen manager reports for the
            // same frame; otherwise the manager would take a texture the scene did not draw into.
            EXPECT_EQ(note.renderTarget, note.managerTarget);
            // Only two textures can alternate; on screen the same target comes back in each frame.
            if (frame > 0 && c.textures > 1) {
                EXPECT_NE(note.renderTarget, notes.frames[frame - 1].renderTarget) << "the textures alternate";
            }
            used.insert(note.renderTarget);
        }
        EXPECT_EQ(used.size(), c.textures);
        // Id 0 is the back buffer, so it has to appear on screen and must not appear off screen.
        EXPECT_EQ(used.count(0u), c.textures == 1 ? 1u : 0u) << "the back buffer only on screen";
    }
}

TEST_F(SceneTestBaseTest, AFailingSceneLoadOrInitIsReturnedAsItStands) {
    auto test = Make<Vtrl5>();
    test->prepareScene = [](ScriptedScene& scene) { scene.init_status = QXC::QXC_SHADER_ERROR; };
    EXPECT_FALSE(test->init());
    EXPECT_EQ(test->GetErrorCode(), QXC::QXC_SHADER_ERROR);
    // The scene's code stands; the result is the community entry's to build ("INIT_FAILED").
    EXPECT_EQ(test->result(), "");
    // Terminate has to work after a failed init too, and still delete the scene once, while the
    // components and the context exist.
    EXPECT_TRUE(test->terminate());
    EXPECT_EQ(notes.deletedWith, (std::vector<std::pair<bool, bool>>{{true, true}}));
}

// The test base's and the newest test's answers for "Auto".
TEST_F(SceneTestBaseTest, AutoTextureTypesFollowTheApiAndItsCompressionSupport) {
    // The two answer columns differ only in the Vulkan rows: the base gives 888 there whatever is
    // supported, while Vtrl5 takes the first of DXT, ASTC and ETC2. For the other APIs Vtrl5
    // passes the question to the base. The desktop rows answer to DXT alone, and the OpenGL ES
    // rows ignore it.
    struct Case {
        int32_t api;
        bool astc, etc2, dxt;
        const char* base;
        const char* vtrl5;
    };
    const Case cases[] = {
        {NGL_VULKAN, true, true, true, "888", "DXT5"},
        {NGL_VULKAN, true, true, false, "888", "ASTC"},
        {NGL_VULKAN, false, true, false, "888", "ETC2"},
        {NGL_VULKAN, false, false, false, "888", "888"},
        {NGL_OPENGL, true, true, true, "DXT5", "DXT5"},
        {NGL_OPENGL, true, true, false, "888", "888"},
        {NGL_DIRECT3D_11, false, false, true, "DXT5", "DXT5"},
        {NGL_DIRECT3D_12, false, false, true, "DXT5", "DXT5"},
        {NGL_METAL_B, false, false, true, "DXT5", "DXT5"},
        {NGL_OPENGL_ES, true, true, true, "ASTC", "ASTC"},
        {NGL_OPENGL_ES, false, true, true, "ETC2", "ETC2"},
        {NGL_OPENGL_ES, false, false, true, "888", "888"},
        {NGL_METAL_A, false, true, false, "ETC2", "ETC2"},
        {NGL_NO_API, true, true, true, "888", "888"},
    };
    descriptor.raw_config["texture_type"] = "Auto";
    tfw::Descriptor description;
    // These tests are never initialised, so the settings have to reach them through a parsed
    // descriptor and ApplyDescriptor.
    ASSERT_TRUE(description.fromJSONString(descriptor.toJSONString(false)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.api) + (c.astc ? " astc" : "") + (c.etc2 ? " etc2" : "") + (c.dxt ? " dxt" : ""));
        // The recorder's answers are set before the context is created. The API asked for below is
        // OpenGL in each case, yet the expected types follow the API set here.
        recorder.Settings().api = c.api;
        recorder.Settings().integers = {{NGL_TEXTURE_COMPRESSION_ASTC, c.astc ? 1 : 0},
                                        {NGL_TEXTURE_COMPRESSION_ETC2, c.etc2 ? 1 : 0},
                                        {NGL_TEXTURE_COMPRESSION_DXT, c.dxt ? 1 : 0}};
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(CreateContext(context));
        Scripted<Vtrl5> vtrl5(platform, notes);
        ASSERT_TRUE(vtrl5.ApplyDescriptor(description));
        EXPECT_EQ(vtrl5.GetTextureFormat(), c.vtrl5);
        // The qualified name bypasses the virtual override, so one object gives both answers.
        EXPECT_EQ(vtrl5.VTRL::SceneTestBase::GetTextureFormat(), c.base);
        DestroyContext();
    }
}

TEST_F(SceneTestBaseTest, OnlyExactlyAutoIsResolved) {
    // DXT is reported as supported, so a spelling wrongly taken for "Auto" would show up as DXT5
    // instead of coming back unchanged. The empty string is returned as it is too.
    recorder.Settings().integers = {{NGL_TEXTURE_COMPRESSION_DXT, 1}};
    for (const char* type : {"auto", "AUTO", "Auto ", "DXT1", ""}) {
        SCOPED_TRACE(type);
        descriptor.raw_config["texture_type"] = type;
        auto test = Make<Vtrl5>();
        ASSERT_TRUE(test->init()) << test->result();
        EXPECT_EQ(test->GetTextureFormat(), type);
        EXPECT_EQ(test->VTRL::SceneTestBase::GetTextureFormat(), type);
    }
    descriptor.raw_config["texture_type"] = "Auto";
    // The counterpart to the loop: with the same support, the exact word does resolve, and the
    // scene is handed the resolved type instead of "Auto".
    auto test = Make<Vtrl5>();
    ASSERT_TRUE(test->init()) << test->result();
    EXPECT_EQ(test->GetScene()->GetTextureType(), "DXT5");
}

class CameraInput : public SceneTestFixture {
public:
    // Runs a new test of the class with the input; the notes hold what each frame saw.
    template <typename Test = Vtrl5>
    std::unique_ptr<Scripted<Test>> Run(const std::function<void(FrameInput&)>& script,
                                        const std::function<void(ScriptedScene&)>& prepare = {}) {
        // The scene callback and the input source must both be in place before init, which makes
        // the scene.
        auto test = Make<Test>();
        test->prepareScene = prepare;
        // The fixture owns the input because the test gets only a raw pointer to it and is
        // returned to the caller, who may go on updating it.
        input = std::make_unique<FrameInput>(*test);
        script(*input);
        test->setInputSource(input.get());
        EXPECT_TRUE(test->init()) << test->result();
        test->run();
        return test;
    }

    std::vector<uint32_t> SceneTimes() const {
        std::vector<uint32_t> times;
        for (const FrameNote& frame : notes.frames) {
            times.push_back(frame.sceneTimeMs);
        }
        return times;
    }

    std::unique_ptr<FrameInput> input;
};

TEST_F(CameraInput, MovementKeysMoveByTheFrameTimeTimesTheSpeed) {
    // Movement runs at 20 units a second, control cuts that to 1, and shift changes nothing.
    const struct {
        const char* name;
        std::vector<int> keys;
        float distance;  // after 1 s held
    } cases[] = {
        {"W", {SceneTestBase::kKeyW}, 20.0f},
        {"W with control", {SceneTestBase::kKeyW, SceneTestBase::kKeyLeftControl}, 1.0f},
        {"W with shift", {SceneTestBase::kKeyW, SceneTestBase::kKeyLeftShift}, 20.0f},
        {"S", {SceneTestBase::kKeyS}, 20.0f},
        {"D", {SceneTestBase::kKeyD}, 20.0f},
        {"E with control", {SceneTestBase::kKeyE, SceneTestBase::kKeyLeftControl}, 1.0f},
    };
    // Frames 0 to 12 leave two after the last movement, enough to see that the camera stops.
    descriptor.raw_config["max_rendered_frames"] = 13;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes = {};
        // Each frame takes 100 ms; the keys are down in frames 1 to 10, which see the 100 ms
        // of the frame before them.
        auto test = Run([&](FrameInput& script) {
            for (int key : c.keys) {
                // The end frame is the one of the release, so the key is down for ten frames: 10 ×
                // 0.1 s × 20 = 20 units by frame 10, and half of that by frame 5.
                script.Hold(key, 1, 11);
            }
        });
        ASSERT_EQ(notes.frames.size(), 13u);
        EXPECT_NEAR(Distance(notes.frames[0].eye, notes.frames[10].eye), c.distance, 1e-3f);
        EXPECT_NEAR(Distance(notes.frames[0].eye, notes.frames[5].eye), c.distance / 2.0f, 1e-3f);
        EXPECT_EQ(Distance(notes.frames[10].eye, notes.frames[12].eye), 0.0f);
    }
}

// Both pairs are pressed together, forward with back and Q with E, so a difference in speed within
// either pair would leave the camera displaced.
TEST_F(CameraInput, OppositeKeysCancelOut) {
    auto test = Run([](FrameInput& script) {
        script.Hold(SceneTestBase::kKeyW, 1, 5);
        script.Hold(SceneTestBase::kKeyS, 1, 5);
        script.Hold(SceneTestBase::kKeyQ, 1, 5);
        script.Hold(SceneTestBase::kKeyE, 1, 5);
    });
    EXPECT_NEAR(Distance(notes.frames[0].eye, notes.frames[6].eye), 0.0f, 1e-4f);
}

TEST_F(CameraInput, AnimationSpeedKeysStretchStopAndReverseTheSceneTime) {
    // A press takes effect in its own frame. F9 doubles the step to 200 ms and F8 makes it 125. F5
    // lowers it to 75 and a second press to 50, so 150 is followed by 200. F6 pauses and resumes,
    // and F7 returns to the normal 100 after F4.
    const struct {
        const char* name;
        std::vector<std::pair<int, uint32_t>> presses;  // key, frame
        std::vector<uint32_t> sceneTimes;
    } cases[] = {
        {"none", {}, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
        // Backwards at twice the speed, then held at 0 instead of going below.
        {"F4", {{SceneTestBase::kKeyF4, 5}}, {0, 100, 200, 300, 400, 200, 0, 0, 0, 0}},
        {"F4 then F7", {{SceneTestBase::kKeyF4, 5}, {SceneTestBase::kKeyF7, 7}},
         {0, 100, 200, 300, 400, 200, 0, 100, 200, 300}},
        {"F6 twice", {{SceneTestBase::kKeyF6, 3}, {SceneTestBase::kKeyF6, 6}},
         {0, 100, 200, 200, 200, 200, 300, 400, 500, 600}},
        {"F9", {{SceneTestBase::kKeyF9, 1}}, {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}},
        {"F8", {{SceneTestBase::kKeyF8, 1}}, {0, 125, 250, 375, 500, 625, 750, 875, 1000, 1125}},
        {"F5 twice", {{SceneTestBase::kKeyF5, 1}, {SceneTestBase::kKeyF5, 3}},
         {0, 75, 150, 200, 250, 300, 350, 400, 450, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes = {};
        auto test = Run([&](FrameInput& script) {
            for (const auto& [key, frame] : c.presses) {
                script.Key(frame, key, true);
                // The release one frame later keeps each entry a single press.
                script.Key(frame + 1, key, false);
            }
        });
        EXPECT_EQ(SceneTimes(), c.sceneTimes);
    }
}

TEST_F(CameraInput, APausedSceneLetsTheTestClockReachThePlayTime) {
    // The test clock passes 550 after the frames at 0 to 500, which makes six. The limit of 100
    // frames is set high so that only the play time can end the run.
    descriptor.raw_config["play_time"] = 550;
    descriptor.raw_config["max_rendered_frames"] = 100;
    auto test = Run([](FrameInput& script) { script.Key(2, SceneTestBase::kKeyF6, true); });
    EXPECT_TRUE(test->IsAnimationPaused());
    // The scene time freezes at 100 from the press in frame 2 on, while the run still ends on
    // time; a play time measured on the scene's clock would never be reached.
    EXPECT_EQ(SceneTimes(), (std::vector<uint32_t>{0, 100, 100, 100, 100, 100}));
    EXPECT_EQ(test->GetFrameCount(), 6u);
    EXPECT_EQ(Group(*test).results.at(0).status, tfw::Result::OK);
}

TEST_F(CameraInput, ATestClockThatGoesBackSetsTheSceneTimeToIt) {
    auto test = Run([](FrameInput&) {});
    // The clock of the next frame is behind the last one the scene followed.
    test->SetAnimationTime(50);
    test->Update();
    EXPECT_EQ(test->GetScene()->animationTimeMs, 50u);
    test->SetAnimationTime(80);
    test->Update();
    EXPECT_EQ(test->GetScene()->animationTimeMs, 80u);
}

TEST_F(CameraInput, KeysThatSwitchDoSoOncePerPress) {
    descriptor.raw_config["max_rendered_frames"] = 12;
    auto test = Run(
        [](FrameInput& script) {
            script.Hold(SceneTestBase::kKeyR, 1, 4);  // held for three frames
            // Keys that acted in each frame they are down would reload eight times: three and one
            // for R, and the same for H.
            script.Hold(Vtrl5::kKeyH, 1, 4);
            script.Hold(SceneTestBase::kKeyTab, 1, 4);
            script.Hold(Vtrl5::kKeyH, 6, 7);
            script.Hold(SceneTestBase::kKeyR, 8, 9);
        },
        [](ScriptedScene& scene) { scene.freeCameraOn = false; });
    const Strings& events = test->Scene()->events;
    // Two presses of R and one reload for each force-highp change of an initialised scene.
    EXPECT_EQ(std::count(events.begin(), events.end(), "ReloadShaders"), 4);
    EXPECT_FALSE(test->GetScene()->IsForceHighp()) << "H pressed twice";
    EXPECT_TRUE(test->GetScene()->freeCameraOn) << "Tab pressed once";
}

TEST_F(CameraInput, ForceHighpFollowsEachPressOfH) {
    // The key is down for seven frames. Switching in each of them would also end with the flag on,
    // since seven is odd, so the reload count below is what tells one switch from seven.
    auto test = Run([](FrameInput& script) { script.Hold(Vtrl5::kKeyH, 2, 9); });
    EXPECT_TRUE(test->GetScene()->IsForceHighp());
    EXPECT_EQ(test->Scene()->reload_count, 1);
}

TEST_F(CameraInput, TheSceneTestBaseHasNoKeysOfTheNewestScene) {
    // Run is given the base class here, which lacks the override that handles H.
    auto test = Run<SceneTestBase>([](FrameInput& script) { script.Hold(Vtrl5::kKeyH, 2, 4); });
    EXPECT_FALSE(test->GetScene()->IsForceHighp());
}

// Button 1 down with the pointer moving 10 pixels right and 10 down per frame of 100 ms.
void Drag(FrameInput& script, uint32_t first, uint32_t last, int32_t& x) {
    script.At(first, Event::MOUSE_BUTTON, 1, 1);
    for (uint32_t frame = first; frame <= last; ++frame) {
        // The position is the caller's variable, so a second drag goes on from where the first
        // ended and the pointer never jumps between them.
        x += 10;
        script.At(frame, Event::MOUSE_MOVED, x, x);
    }
    // The button comes up one frame after the last move, so that move still belongs to the drag.
    script.At(last + 1, Event::MOUSE_BUTTON, 1, 0);
}

// 10 pixels in 0.1 s at speed 3: 3 × 360 / 160 degrees.
constexpr float kTurnPerFrame = 10.0f * 0.1f * 3.0f * 360.0f / 160.0f;

TEST_F(CameraInput, ADragTurnsByEachFrameOwnTimeAndNotByThePauseBeforeIt) {
    descriptor.raw_config["max_rendered_frames"] = 12;
    auto test = Run(
        [](FrameInput& script) {
            int32_t x = 100;
            // A move without the button gives the pointer a known start; without it the first step
            // of the drag would not be 10 pixels.
            script.At(1, Event::MOUSE_MOVED, x, x);
            Drag(script, 2, 4, x);
            Drag(script, 8, 10, x);
        },
        [](ScriptedScene& scene) { scene.pausesMs[6] = 10000.0; });  // 10 s between the drags
    const auto yaw = [&](size_t frame) { return notes.frames.at(frame).yawDegrees; };
    const auto pitch = [&](size_t frame) { return notes.frames.at(frame).pitchDegrees; };
    // The first frame of a drag turns nothing; each later one by its own 100 ms.
    EXPECT_EQ(yaw(2), yaw(1));
    // Each step is 6.75 degrees.
    EXPECT_NEAR(std::fabs(yaw(3) - yaw(2)), kTurnPerFrame, 1e-3f);
    EXPECT_NEAR(std::fabs(yaw(4) - yaw(3)), kTurnPerFrame, 1e-3f);
    EXPECT_NEAR(std::fabs(pitch(4) - pitch(3)), kTurnPerFrame, 1e-3f);
    // With the button up the camera holds its angle, through the pause as well.
    EXPECT_EQ(yaw(7), yaw(4));
    EXPECT_EQ(yaw(8), yaw(7)) << "the first frame after the pause turned the camera";
    EXPECT_EQ(pitch(8), pitch(7));
    EXPECT_NEAR(std::fabs(yaw(9) - yaw(8)), kTurnPerFrame, 1e-3f);
    EXPECT_NEAR(std::fabs(yaw(10) - yaw(9)), kTurnPerFrame, 1e-3f);
}

TEST_F(CameraInput, ControlSlowsTheMouseOnlyWhenNoKeyMoved) {
    // Control alone makes the turn a tenth of its size. With W held as well, control slows the
    // movement and the mouse keeps its full speed. Shift has no effect on either.
    const struct {
        const char* name;
        std::vector<int> keys;
        float turn;
    } cases[] = {
        {"control", {SceneTestBase::kKeyLeftControl}, kTurnPerFrame * 0.1f},
        {"control and W", {SceneTestBase::kKeyLeftControl, SceneTestBase::kKeyW}, kTurnPerFrame},
        {"shift", {SceneTestBase::kKeyLeftShift}, kTurnPerFrame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notes = {};
        auto test = Run([&](FrameInput& script) {
            int32_t x = 100;
            script.At(1, Event::MOUSE_MOVED, x, x);
            for (int key : c.keys) {
                script.Hold(key, 1, 8);
            }
            // Ten times the pointer's way, so that the slowed turn still passes the threshold.
            script.At(2, Event::MOUSE_BUTTON, 1, 1);
            script.At(2, Event::MOUSE_MOVED, x, x);
            script.At(3, Event::MOUSE_MOVED, x + 100, x);
        });
        // The pointer goes 100 pixels in one frame, ten times the way kTurnPerFrame stands for:
        // 67.5 degrees at full speed and 6.75 when slowed.
        EXPECT_NEAR(std::fabs(notes.frames.at(3).yawDegrees - notes.frames.at(2).yawDegrees), c.turn * 10.0f, 1e-3f);
    }
}

TEST_F(CameraInput, TurnsOfAtMostATenthAreIgnored) {
    // Frames of 20 ms: a pixel turns by 1 × 0.02 × 3 = 0.06, three pixels by 0.18.
    auto test = Run(
        [](FrameInput& script) {
            script.At(1, Event::MOUSE_MOVED, 100, 100);
            script.At(2, Event::MOUSE_BUTTON, 1, 1);
            script.At(3, Event::MOUSE_MOVED, 101, 100);
            script.At(4, Event::MOUSE_MOVED, 101, 103);
        },
        [](ScriptedScene& scene) { scene.frameMs = 20.0; });
    // The threshold applies before the scaling to degrees: 0.06 is below a tenth, though 0.06 ×
    // 360 / 160 = 0.135 would pass. The ignored pixel is not saved up either, as the yaw is still
    // unchanged a frame later.
    EXPECT_EQ(notes.frames.at(4).yawDegrees, notes.frames.at(1).yawDegrees);
    EXPECT_EQ(notes.frames.at(3).pitchDegrees, notes.frames.at(1).pitchDegrees);
    // Three pixels give 0.18, which passes the threshold and turns the camera by its full amount,
    // 0.405 degrees, with nothing taken off for the threshold.
    EXPECT_NEAR(std::fabs(notes.frames.at(4).pitchDegrees - notes.frames.at(3).pitchDegrees), 0.18f * 360.0f / 160.0f,
                1e-3f);
}

} // namespace
} // namespace vtrl_tests

/*
 * Checks the scene driver against a recording scene: the order of its calls, the rotation of
 * command-buffer ids, the passing on of settings, the clock, the keys, failures and clean-up. Each
 * test builds a DriverFixture, whose callback makes a TestScene when the driver asks for one, and
 * then compares the scene's events, the driver's log or the recorded back-end calls. Load covers
 * creation and initialisation in one go; tests that need to change the scene in between call
 * CreateScene and InitScene themselves.
 */
#include "scene5/testing/scene_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "qxc/camera.h"
#include "scene5/testing/test_scene.h"

namespace VTRL::Testing {
namespace {

using Strings = std::vector<std::string>;
using Ids = std::vector<uint32_t>;

// A driver over a TestScene with the given command-buffer configuration.
struct DriverFixture
{
    // The callback captures this and writes to the scene member, so a fixture has to stay where it
    // was built.
    explicit DriverFixture(HarnessSettings settings = {}, uint32_t count = 3, uint32_t sets = 3,
                           int32_t scene_version = 8)
        : driver(
              [this, count, sets, scene_version] {
                  auto created = std::make_unique<TestScene>(scene_version);
                  created->buffers_per_frame = count;
                  created->frames_in_rotation = sets;
                  // The driver takes ownership on return; the test keeps a plain pointer for
                  // looking inside.
                  scene = created.get();
                  return created;
              },
              std::move(settings))
    {
    }

    // Null until the driver creates the scene, and dangling after DestroyScene. It stands before
    // driver so that it is initialised first and its null cannot overwrite what the callback
    // stored.
    TestScene* scene = nullptr;
    SceneDriver driver;
};

TEST(SceneDriver, CallsTheSceneInTheHarnessOrder)
{
    HarnessSettings settings;
    settings.surface_width = 1080;
    settings.surface_height = 1920;
    DriverFixture f(settings);
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.Frame(40);
    f.driver.Frame(40);
    // The 1080 x 1920 surface reaches the scene as a 1920 x 1080 viewport plus portrait mode 1.
    // The ids move on by three per frame, and the times add up: 40, then 80.
    EXPECT_EQ(f.scene->events,
              (Strings{"GetCommandBufferConfiguration", "SetCommandBuffers 0 1 2", "SetViewportSize 0 0 1920 1080",
                       "SetPortraitMode 1", "Init", "WarmUp 1", "SetCommandBuffers 3 4 5", "Animate 40", "Render",
                       "SetCommandBuffers 6 7 8", "Animate 80", "Render"}));
    EXPECT_FALSE(f.scene->IsWarmingUp());
    EXPECT_TRUE(f.scene->m_portrait_mode);

    const Strings& lines = f.driver.Log().Lines();
    const auto at = [&](const std::string& line) {
        // A line that was not logged gives lines.size(). The last check below therefore proves
        // that its line is there, and the chain of comparisons carries that back to the earlier
        // lines.
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_EQ(at("Set viewport size: 0x0-1920x1080"), 0);
    EXPECT_EQ(at("Portrait mode: 0"), 1);
    EXPECT_LT(at("Texture type=888"), at("Loading scene: scene.xml"));
    EXPECT_LT(at("Loading scene: scene.xml"), at("Init scene..."));
    EXPECT_LT(at("Init scene..."), at("Set viewport: 0x0,1920x1080"));
    EXPECT_LT(at("Set viewport: 0x0,1920x1080"), static_cast<long>(lines.size()));
}

// The first id of a frame is the previous one plus count, modulo count times sets. For 3 x 3 the
// start goes 0, 3, 6 and then 9 mod 9 = 0; for 2 x 1 it is 2 mod 2 = 0 every time, so the same
// pair comes back each frame.
TEST(SceneDriver, IdsRotateByTheCountModuloCountTimesSets)
{
    const struct {
        uint32_t count, sets;
        std::vector<Ids> frames;  // the load's ids, then one entry per frame
    } cases[] = {
        {3, 3, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 1, 2}, {3, 4, 5}}},
        {2, 1, {{0, 1}, {0, 1}, {0, 1}}},
        {1, 4, {{0}, {1}, {2}, {3}, {0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.sets));
        DriverFixture f({}, c.count, c.sets);
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        // The load's ids are asked of the driver, those of the frames of the scene, so both ends
        // of the hand-over are covered.
        std::vector<Ids> seen{f.driver.CommandBuffers()};
        for (size_t i = 1; i < c.frames.size(); ++i) {
            f.driver.Frame(16);
            seen.push_back(f.scene->command_buffers);
        }
        EXPECT_EQ(seen, c.frames);
    }
}

TEST(SceneDriver, IllegalCommandBufferConfigurationStopsBeforeInit)
{
    const struct { uint32_t count, sets; const char* line; } cases[] = {
        {0, 3, "Illegal command buffer configuration: 0 x 3"},
        {3, 0, "Illegal command buffer configuration: 3 x 0"},
    };
    for (const auto& c : cases) {
        DriverFixture f({}, c.count, c.sets);
        EXPECT_EQ(f.driver.Load(), QXC::QXC_UNKNOWNERROR);
        EXPECT_EQ(f.driver.Log().CountOf(c.line), 1) << c.line;
        // A zero on either side stops the load right after the query: no ids are set and neither
        // viewport nor Init is reached.
        EXPECT_EQ(f.scene->events, Strings{"GetCommandBufferConfiguration"});
    }
}

TEST(SceneDriver, SettingsReachTheSceneBeforeInitWithoutAReload)
{
    HarnessSettings settings;
    settings.force_highp = true;
    settings.single_frame = 12;
    settings.wg_sizes = "blur 32";
    settings.gi_use_texture_sh_atlas = true;
    settings.adaptation_mode = 2;
    settings.hdr_save_luminance_values = true;
    settings.particle_save_frames = {10, 20};
    settings.texture_format = "ETC1to888";
    settings.render_targets = {0, 5};
    DriverFixture f(settings);
    ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
    // Set between creation and Init to show that the saved frames of the settings are appended to
    // the scene's own: {1} and {10, 20} give {1, 10, 20}.
    f.scene->m_particle_save_frames = {1};
    ASSERT_EQ(f.driver.InitScene(), QXC::QXC_OK);
    EXPECT_TRUE(f.scene->IsForceHighp());
    // High precision is switched on before the scene is initialised, so no shaders have to be
    // reloaded for it.
    EXPECT_EQ(f.scene->reload_count, 0);
    EXPECT_EQ(f.scene->m_single_frame, 12);
    EXPECT_EQ(f.scene->m_wg_sizes, "blur 32");
    EXPECT_TRUE(f.scene->m_gi_use_texture_sh_atlas);
    EXPECT_EQ(f.scene->m_adaptation_mode, 2);
    EXPECT_TRUE(f.scene->m_hdr_save_luminance_values);
    EXPECT_EQ(f.scene->m_particle_save_frames, (std::vector<int32_t>{1, 10, 20}));
    // Of "ETC1to888" just the part before "to" arrives as the scene's texture type.
    EXPECT_EQ(f.scene->GetTextureType(), "ETC1");
    EXPECT_EQ(f.scene->m_render_targets, (Ids{0, 5}));
    EXPECT_FALSE(f.scene->m_portrait_mode);
}

TEST(SceneDriver, FailuresOfLoadingAndInitAreReturnedAsTheyStand)
{
    {
        // The scene reader refuses a scene without a version.
        DriverFixture f({}, 3, 3, QXC::SceneHandler::kUnsetSceneVersion);
        EXPECT_EQ(f.driver.Load(), QXC::QXC_INVALID_SCENE_VERSION);
        EXPECT_FALSE(f.driver.Log().Logged("Init scene..."));
        // The viewport and portrait calls come before the scene is read, so they are still
        // recorded; Init is not.
        EXPECT_EQ(f.scene->events.back(), "SetPortraitMode 0");
    }
    {
        DriverFixture f;
        ASSERT_EQ(f.driver.CreateScene(), QXC::QXC_OK);
        // The status can be planted only once the scene exists, hence the two separate steps.
        f.scene->init_status = QXC::QXC_FILE_NOT_FOUND;
        EXPECT_EQ(f.driver.InitScene(), QXC::QXC_FILE_NOT_FOUND);
        EXPECT_EQ(f.scene->events.back(), "Init");
    }
}

TEST(SceneDriver, FramesAnimateRenderAndSubmitTheLastBuffer)
{
    HarnessSettings settings;
    settings.current_render_target = 7;
    settings.play_speed = 2.0f;
    DriverFixture f(settings);
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    // Drops whatever loading recorded, so that the list below holds one frame's calls.
    f.driver.Backend().ClearCalls();
    f.driver.Frame(20);
    // The step is scaled by the play speed: 20 ms at 2.0 moves the clock to 40.
    EXPECT_EQ(f.driver.AnimationTimeMs(), 40);
    EXPECT_EQ(f.scene->animationTimeMs, 40u);
    EXPECT_EQ(f.scene->m_current_render_target, 7u);
    // Loading used ids 0 to 2, so this frame has 3 to 5. The scene's task closes and submits 3 and
    // 4; buffer 5 is left open by it and is finished by the driver.
    EXPECT_EQ(f.driver.Backend().CallTexts(),
              (Strings{"BeginCommandBuffer(3)", "EndCommandBuffer(3)", "SubmitCommandBuffer(3)",
                       "BeginCommandBuffer(4)", "EndCommandBuffer(4)", "SubmitCommandBuffer(4)",
                       "BeginCommandBuffer(5)", "EndCommandBuffer(5)", "SubmitCommandBuffer(5)"}));

    // A clock that went back never takes the time below 0.
    f.driver.Frame(-100);
    // 40 plus -100 times 2.0 would be -160.
    EXPECT_EQ(f.driver.AnimationTimeMs(), 0);
    EXPECT_EQ(f.scene->GetPreviousAnimationContext().timeMs, -5);
}

TEST(SceneDriver, WarmUpRestartsTheAnimationTime)
{
    DriverFixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.Frame(500);
    ASSERT_EQ(f.driver.WarmUp(), QXC::QXC_OK);
    EXPECT_EQ(f.driver.AnimationTimeMs(), 0);
    EXPECT_EQ(f.scene->animationTimeMs, 0u);
    // Counting starts again from 0, so this step gives 16 and not 516.
    f.driver.Frame(16);
    EXPECT_EQ(f.scene->animationTimeMs, 16u);
}

TEST(SceneDriver, KeysToggleTheFreeCameraAndForceHighp)
{
    DriverFixture f;
    ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
    f.driver.PressKey('U');
    EXPECT_TRUE(f.scene->freeCameraOn);
    f.driver.Frame(16);
    // The key flips the flag at once; the active camera is looked at after a frame has run.
    EXPECT_EQ(f.scene->activeCamera, f.scene->freeCamera);
    f.driver.PressKey('U');
    EXPECT_FALSE(f.scene->freeCameraOn);

    f.driver.PressKey('H');
    EXPECT_TRUE(f.scene->IsForceHighp());
    f.driver.PressKey('H');
    EXPECT_FALSE(f.scene->IsForceHighp());
    // Each switch of the precision reloads the shaders, on as well as off, so two presses count 2.
    EXPECT_EQ(f.scene->reload_count, 2);

    f.driver.PressKey('x');
    EXPECT_EQ(f.scene->reload_count, 2);

    int switched = 0;
    // With this hook set, the key hands the scene to it, so a test or host can see the switch.
    f.driver.toggle_free_camera = [&switched](SceneBase&) { ++switched; };
    f.driver.PressKey('U');
    EXPECT_EQ(switched, 1);
}

TEST(SceneDriver, MissingCameraCutTrackDoesNotStopLoading)
{
    DriverFixture f;
    EXPECT_EQ(f.driver.Load(), QXC::QXC_OK);
    // The data folder has no cut track here; that is logged once and the load still succeeds.
    EXPECT_EQ(f.driver.Log().CountOf("ERROR: Can not load cc_track!"), 1);
    EXPECT_TRUE(f.scene->IsInitialized());
}

TEST(SceneDriver, StepsWithoutASceneAreRefused)
{
    // Constructing the fixture creates no scene, so each step below meets a driver without one and
    // must throw instead of using a null scene.
    DriverFixture f;
    EXPECT_THROW(f.driver.InitScene(), std::logic_error);
    EXPECT_THROW(f.driver.Frame(16), std::logic_error);
    EXPECT_THROW(f.driver.PressKey('H'), std::logic_error);
}

TEST(SceneDriver, DataFolderLivesAsLongAsTheDriver)
{
    // Kept outside the block, since the path is checked after the driver and its folder are gone.
    std::filesystem::path path;
    {
        DriverFixture f;
        path = f.driver.Data().Path();
        f.driver.Data().Write("actors.txt", "");
        EXPECT_TRUE(std::filesystem::exists(path / "actors.txt"));
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        // The environment's defaults are written into the folder.
        EXPECT_TRUE(std::filesystem::exists(path / "environment.json"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SceneDriver, NothingLeaksAfterCreateInitAnimateAndDestroy)
{
    {
        DriverFixture f;
        // One actor with a light and an emitter under its root, so that creation and destruction
        // also cover nodes, a light shape read from a file and an emitter, not just an empty
        // scene.
        f.driver.Data().Write("actors.txt",
                              "xActor_a _ _ 0\nroot xActor_a _\nlamp root light lamp_shape\nfire root emitter flames\n");
        f.driver.Data().Write("lights/lamp_shape.json", R"({"light_intensity": 2.0})");
        ASSERT_EQ(f.driver.Load(), QXC::QXC_OK);
        for (int frame = 0; frame < 3; ++frame)
            f.driver.Frame(16);
        // One more frame with the free camera on takes that path into the leak check too.
        f.driver.PressKey('U');
        f.driver.Frame(16);
        f.driver.DestroyScene();
        EXPECT_EQ(f.driver.Scene(), nullptr);
        // A second call finds no scene and has to do nothing.
        f.driver.DestroyScene();
    }
#if defined(__SANITIZE_ADDRESS__)
    // Runs after the block so that the driver itself is gone as well. The recoverable check
    // returns non-zero on leaks and lets the process go on, which makes it an ordinary test
    // failure.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace VTRL::Testing

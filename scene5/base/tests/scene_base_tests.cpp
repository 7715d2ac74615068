/*
 * Checks the scene's life outside animation: its state after construction, viewport and portrait
 * settings, what Init creates and tolerates, camera fitting, command buffer submission and
 * destruction. Scheduler, camera cut track, environment and warmup helper are null until Init, so
 * tests that need them call it first, and files or settings that Init reads must be written before
 * that. Results are read from the recorded log lines, the back end's calls and the test scene's
 * event list, which the tests clear just before the step they examine.
 */
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <string>
#include <vector>

#include "qxc/camera.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/frustum_cull_count.h"
#include "scene5/scheduler.h"
#include "scene5/testing/cc_track_writer.h"
#include "scene5/warmup_helper.h"
#include "scene_fixture.h"

namespace VTRL::testing {
namespace {

using Strings = std::vector<std::string>;

TEST_F(SceneTest, ConstructionGivesTheDefaults)
{
    EXPECT_EQ(scene->sceneVersion, 8);
    EXPECT_EQ(scene->m_current_render_target, 0u);
    EXPECT_EQ(scene->m_render_targets, std::vector<uint32_t>{0});
    EXPECT_TRUE(scene->m_wg_sizes.empty());
    EXPECT_TRUE(scene->m_particle_save_frames.empty());
    EXPECT_FALSE(scene->m_gi_use_texture_sh_atlas);
    EXPECT_EQ(scene->m_adaptation_mode, 0);
    EXPECT_FALSE(scene->m_hdr_save_luminance_values);
    EXPECT_EQ(scene->m_single_frame, -1);
    EXPECT_FALSE(scene->IsInitialized());
    EXPECT_FALSE(scene->IsWarmingUp());
    EXPECT_FALSE(scene->IsForceHighp());
    EXPECT_TRUE(scene->m_animate_cameras);
    EXPECT_TRUE(scene->m_animate_actors);
    // Both contexts must start out usable as a root: time 0, a visible parent and an identity
    // parent transform. In the flat array the diagonal elements are 0, 5, 10 and 15, the multiples
    // of five.
    for (const QXC::NodeAnimateState* context :
         {&scene->GetAnimationContext(), &scene->GetPreviousAnimationContext()}) {
        EXPECT_EQ(context->timeMs, 0);
        EXPECT_TRUE(context->parentVisible);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(context->parentWorld.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    for (uint8_t flag : scene->m_pipeline_statistics.m_query_flags)
        EXPECT_EQ(flag, 0);
    // The animated camera exists from construction on, unlike the four objects below.
    EXPECT_NE(scene->animationCamera, nullptr);
    EXPECT_EQ(scene->GetScheduler(), nullptr);
    EXPECT_EQ(scene->GetCcTrack(), nullptr);
    EXPECT_EQ(scene->GetEnvironment(), nullptr);
    EXPECT_EQ(scene->GetWarmupHelper(), nullptr);
}

TEST_F(SceneTest, ConstructionResetsTheFrustumCullerCount)
{
    // Take returns the count before raising it, so the second call gives 1. That leaves the count
    // above zero, and only a reset by the next scene's constructor can bring it back to 0.
    FrustumCullCount::Take();
    EXPECT_EQ(FrustumCullCount::Take(), 1u);
    // The count is shared between scenes: constructing this one also resets what was taken while
    // the first one is still alive.
    Testing::TestScene second;
    EXPECT_EQ(FrustumCullCount::Get(), 0u);
    EXPECT_EQ(FrustumCullCount::Take(), 0u);
    // One Take is followed by two releases; the count has to stop at zero instead of going below
    // it.
    FrustumCullCount::Release();
    FrustumCullCount::Release();
    EXPECT_EQ(FrustumCullCount::Get(), 0u);
}

TEST_F(SceneTest, ViewportLogsTheRectangleAndThePortraitFlagAsItStands)
{
    // The log shows the far corner, not the size: 10 + 640 = 650 and 20 + 480 = 500. The portrait
    // flag is only printed, so a value set earlier must come out unchanged.
    const struct {
        const char* name;
        int32_t x, y, width, height;
        bool portrait_before;
        Strings lines;
    } cases[] = {
        {"landscape at the origin", 0, 0, 1920, 1080, false, {"Set viewport size: 0x0-1920x1080", "Portrait mode: 0"}},
        {"offset origin gives the far corner", 10, 20, 640, 480, false,
         {"Set viewport size: 10x20-650x500", "Portrait mode: 0"}},
        {"flag set earlier shows", 0, 0, 800, 600, true, {"Set viewport size: 0x0-800x600", "Portrait mode: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->m_portrait_mode = c.portrait_before;
        // Leaves only the lines of the next call, because the comparison is exact.
        os->ClearLines();
        scene->SetViewportSize(c.x, c.y, c.width, c.height);
        EXPECT_EQ(os->Lines(), c.lines);
        EXPECT_EQ(scene->m_viewport_x, c.x);
        EXPECT_EQ(scene->m_viewport_y, c.y);
        EXPECT_EQ(scene->viewportWidth, c.width);
        EXPECT_EQ(scene->viewportHeight, c.height);
    }
}

TEST_F(SceneTest, HarnessOrderOnAPortraitSurface)
{
    const int32_t surface_width = 1080;
    const int32_t surface_height = 1920;
    // The longer side is passed as the width, so a 1080 by 1920 surface still gives a 1920 by 1080
    // viewport.
    scene->SetViewportSize(0, 0, std::max(surface_width, surface_height), std::min(surface_width, surface_height));
    // This comes after the viewport call, so the logged line still says 0 although the flag ends
    // up true. The exact comparison also shows that setting the flag logs nothing itself.
    scene->SetPortraitMode(surface_height > surface_width);
    EXPECT_EQ(os->Lines(), (Strings{"Set viewport size: 0x0-1920x1080", "Portrait mode: 0"}));
    EXPECT_EQ(scene->viewportWidth, 1920);
    EXPECT_EQ(scene->viewportHeight, 1080);
    EXPECT_TRUE(scene->m_portrait_mode);
}

TEST_F(SceneTest, ForceHighpReloadsOncePerCallOnlyOnceInitialised)
{
    // Before Init neither call may trigger a reload.
    scene->SetForceHighp(true);
    scene->SetForceHighp(false);
    EXPECT_EQ(scene->reload_count, 0);
    EXPECT_FALSE(scene->IsForceHighp());

    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    ASSERT_TRUE(scene->IsInitialized());
    // Repeating a value reloads again: the setter does not compare with the current one, so four
    // calls give four reloads.
    const struct { bool value; int reloads; } calls[] = {{true, 1}, {true, 2}, {false, 3}, {false, 4}};
    for (const auto& call : calls) {
        scene->SetForceHighp(call.value);
        EXPECT_EQ(scene->IsForceHighp(), call.value);
        EXPECT_EQ(scene->reload_count, call.reloads);
    }
}

TEST_F(SceneTest, InitWithoutCameraCutTrackStillSucceeds)
{
    scene->SetViewportSize(0, 0, 1280, 720);
    scene->playTime = 4000;
    // SetViewportSize has logged too; without clearing, front() would return its line instead of
    // the first one from Init.
    os->ClearLines();
    EXPECT_EQ(scene->Init(), QXC::QXC_OK);
    // Unlike SetViewportSize, Init logs the width and height themselves and not the far corner.
    EXPECT_EQ(os->Lines().front(), "Set viewport: 0x0,1280x720");
    EXPECT_EQ(os->CountOf("ERROR: Can not load cc_track!"), 1);
    ASSERT_NE(scene->GetScheduler(), nullptr);
    ASSERT_NE(scene->GetCcTrack(), nullptr);
    ASSERT_NE(scene->GetEnvironment(), nullptr);
    ASSERT_NE(scene->GetWarmupHelper(), nullptr);
    // Without a track file the scene falls back to a single shot that lasts the whole play time of
    // 4000 ms, and the environment is sized to match. The error is logged once and does not make
    // Init fail.
    EXPECT_EQ(scene->GetCcTrack()->GetShotCount(), 1u);
    EXPECT_EQ(scene->GetCcTrack()->GetCurrentShot(), (CcTrack::Shot{0, 0, 4000}));
    EXPECT_EQ(scene->GetEnvironment()->GetShotCount(), 1);
    // The missing environment file is written out with its defaults.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "environment.json"));
}

TEST_F(SceneTest, InitSizesTheEnvironmentByTheShotsAndReadsItsFile)
{
    Testing::WriteCcTrack(folder.Path(), {{0, 0}, {1000, 1}, {2000, 2}});
    // The file lists only two shots while the track has three. The track decides the count, and
    // the second entry still lands at index 1.
    folder.Write("environment.json",
                 R"({"global_values": {"sky_values": {"sky_format": 1}}, "shot_values": [{}, {"lod_values": {"lod1_distance": 7}}]})");
    scene->playTime = 3000;
    EXPECT_EQ(scene->Init(), QXC::QXC_OK);
    EXPECT_EQ(scene->GetCcTrack()->GetShotCount(), 3u);
    Environment* environment = scene->GetEnvironment();
    EXPECT_EQ(environment->GetShotCount(), 3);
    EXPECT_EQ(environment->sky_format, 1);
    EXPECT_EQ(environment->GetShots()[1].lod1_distance, 7.0f);
    EXPECT_FALSE(os->Logged("cc_track"));
}

TEST_F(SceneTest, BrokenEnvironmentFileDoesNotStopInit)
{
    folder.Write("environment.json", "{ not json");
    EXPECT_EQ(scene->Init(), QXC::QXC_OK);
    EXPECT_TRUE(os->Logged("Can not parse: environment.json"));
    ASSERT_NE(scene->GetEnvironment(), nullptr);
    // The default stays in place when the file can not be parsed.
    EXPECT_EQ(scene->GetEnvironment()->sky_format, 2);
    // The helper's presence shows that Init went on after the parse error.
    EXPECT_NE(scene->GetWarmupHelper(), nullptr);
}

TEST_F(SceneTest, InitHandsTheWorkgroupSizesToTheWarmupHelper)
{
    // Entries are separated by commas, each a name followed by its sizes. The string must be set
    // before Init, which passes it to the helper it creates.
    scene->m_wg_sizes = "blur 64,tilemax 8 8";
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    WarmupHelper* helper = scene->GetWarmupHelper();
    EXPECT_EQ(helper->GetOverride("blur").x, 64u);
    EXPECT_EQ(helper->GetOverride("tilemax").y, 8u);
}

TEST_F(SceneTest, InitAndResizeFitBothCamerasToTheViewport)
{
    scene->SetViewportSize(0, 0, 1600, 800);
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    for (QXC::Camera* camera : {scene->freeCamera, scene->animationCamera}) {
        // The aspect follows from the viewport: 1600 / 800 = 2.
        EXPECT_EQ(camera->width, 1600.0f);
        EXPECT_EQ(camera->height, 800.0f);
        EXPECT_EQ(camera->aspect, 2.0f);
    }

    // Gives the animated camera a lens of its own and a square aspect, so the checks below can
    // tell what Resize changes, the aspect, from what it must leave alone.
    scene->animationCamera->Perspective(30.0f, 10, 10, 0.5f, 50.0f);
    scene->events.clear();
    scene->Resize(0, 0, 900, 300);
    // Resize passes the same rectangle on to SetViewportSize, which is how the stored viewport
    // size is updated.
    EXPECT_EQ(scene->events, (Strings{"Resize 0 0 900 300", "SetViewportSize 0 0 900 300"}));
    EXPECT_EQ(scene->viewportWidth, 900);
    // The camera's own field of view and planes stay.
    EXPECT_EQ(scene->animationCamera->fov, 30.0f);
    EXPECT_EQ(scene->animationCamera->nearZ, 0.5f);
    EXPECT_EQ(scene->animationCamera->farZ, 50.0f);
    // 900 / 300 = 3, for both cameras.
    EXPECT_EQ(scene->animationCamera->aspect, 3.0f);
    EXPECT_EQ(scene->freeCamera->aspect, 3.0f);
}

TEST_F(SceneTest, UpdateCameraIgnoresANullCamera)
{
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    const float freeAspect = scene->freeCamera->aspect;
    const float animationAspect = scene->animationCamera->aspect;
    // The later call fits a camera to 100 by 50, an aspect of 2. If the camera already had that
    // aspect, neither the null call nor the real one would prove anything.
    ASSERT_NE(animationAspect, 2.0f);
    scene->UpdateCamera(nullptr, 100, 50);
    EXPECT_EQ(scene->freeCamera->aspect, freeAspect);
    EXPECT_EQ(scene->animationCamera->aspect, animationAspect);
    // The same call with a camera fits that camera alone.
    scene->UpdateCamera(scene->animationCamera, 100, 50);
    EXPECT_EQ(scene->animationCamera->aspect, 2.0f);
    EXPECT_EQ(scene->freeCamera->aspect, freeAspect);
}

TEST_F(SceneTest, RenderRunsTheSchedulerAndSubmitsExactlyTheLastBuffer)
{
    // Without a scheduler Render must return without touching the back end.
    scene->Render();
    EXPECT_TRUE(backend->Calls().empty()) << "no scheduler before Init";

    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->SetCommandBuffers({6, 7, 8});
    backend->ClearCalls();
    scene->Render();
    // Each buffer but the last is ended and submitted before the next one begins. Buffer 8 is only
    // begun, so Render leaves it open for its caller to finish.
    EXPECT_EQ(backend->CallTexts(),
              (Strings{"BeginCommandBuffer(6)", "EndCommandBuffer(6)", "SubmitCommandBuffer(6)",
                       "BeginCommandBuffer(7)", "EndCommandBuffer(7)", "SubmitCommandBuffer(7)",
                       "BeginCommandBuffer(8)"}));

    backend->ClearCalls();
    scene->RenderAndSubmit();
    const Strings texts = backend->CallTexts();
    // Three buffers with three calls each. This has to be an ASSERT, since a shorter list would
    // make the indexing below read past its end.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[6], "BeginCommandBuffer(8)");
    EXPECT_EQ(texts[7], "EndCommandBuffer(8)");
    // The difference from Render alone is that the last buffer is now ended and submitted too, and
    // just once.
    EXPECT_EQ(texts[8], "SubmitCommandBuffer(8)");
}

TEST_F(SceneTest, BaseSlotsAnswerSuccess)
{
    EXPECT_EQ(scene->ApplyTierSettings(), QXC::QXC_OK);
    // The qualified name calls SceneBase's own version even where the test scene overrides it.
    EXPECT_EQ(scene->SceneBase::WarmUp(), QXC::QXC_OK);
    scene->SetWarmingUp(true);
    EXPECT_TRUE(scene->IsWarmingUp());
    scene->SetWarmingUp(false);
    EXPECT_FALSE(scene->IsWarmingUp());
}

TEST_F(SceneTest, DestroyingAnAnimatedSceneReleasesItsAnimatedCamera)
{
    ASSERT_EQ(scene->Init(), QXC::QXC_OK);
    scene->Animate();
    // The active camera is now the same object as the animated one, so the scene holds two
    // pointers to it and must free it only once.
    EXPECT_EQ(scene->activeCamera, scene->animationCamera);
    // AddressSanitizer keeps freed memory poisoned for a while, so the camera's address tells
    // whether the scene freed it; a second delete would fail under AddressSanitizer, and
    // LeakSanitizer reports a camera left behind at exit.
    const QXC::Camera* camera = scene->animationCamera;
    // Destroys the scene early so the result can be checked here. The reset in TearDown then finds
    // an empty pointer and does nothing.
    scene.reset();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__asan_address_is_poisoned(camera)) << "the scene frees its animated camera";
#else
    (void)camera;
    // Without the sanitizer the outcome can not be observed, so the test is reported as skipped
    // rather than passed.
    GTEST_SKIP() << "needs AddressSanitizer to see the camera freed";
#endif
}

}  // namespace
}  // namespace VTRL::testing

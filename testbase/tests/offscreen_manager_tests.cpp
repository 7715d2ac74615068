/*
 * Checks the off-screen screen manager, which draws each frame as a small tile into a mosaic
 * texture and shows that mosaic in the window only now and then. The tests compare the recorded
 * graphics calls, as text and in order, with the expected ones. A RecordingContext must exist
 * before the MosaicRun, since creating the manager already makes graphics calls. Tests that draw
 * frames call BeginRun and then Frame, which moves a hand-stepped clock, so showings that depend
 * on time are exact.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testbase/offscreen_manager.h"
#include "testbase/time_component.h"
#include "testbase/testing/fake_owner.h"
#include "recording_fixture.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_testing::TestPlatform;
using orq_tests::RecordingContext;
using orq_tests::TableSpy;
using Texts = std::vector<std::string>;

// Ids the recording back end hands out in Init's order (jobs: on-screen 0, mosaic 1, clear 2,
// force-finish 3).
constexpr uint32_t kMosaicTexture = 3;
// Texture ids count from 1 in creation order: the two back buffers take 1 and 2, the mosaic 3 and
// this one 4. Another texture created earlier in Init would shift these constants and the ids in
// the expected call texts.
constexpr uint32_t kFinishTexture = 4;

// An off-screen manager beside the clock in a fake owner; frames are driven by hand.
struct MosaicRun {
    explicit MosaicRun(int32_t windowWidth = 1920, int32_t windowHeight = 1080, int32_t tileLimit = 100000000)
        : owner(RequiredOnlySettings(1000000)) {
        // Screen mode 1 makes CreateScreenManager return the off-screen manager, which the
        // static_cast further down relies on. With another mode that cast could be invalid.
        owner.settings.screenmode = 1;
        owner.settings.test_width = 640;
        owner.settings.test_height = 360;
        owner.settings.max_offscreen_tile = tileLimit;
        // The clock has to be in the owner before the manager's Init, which fails without it. The
        // manager itself is not added to the owner, so InitAll does not reach it and it gets its
        // own Init call.
        clock = owner.Add<ORQ::TimeComponent>();
        EXPECT_TRUE(owner.InitAll());
        auto created = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
        manager.reset(static_cast<ORQ::OffScreenManagerComponent*>(created.release()));
        EXPECT_TRUE(manager->Init());
        // Buffer 5 differs from buffer 0, which Init uses for its own clear, so the call texts
        // show which of the two a pass was recorded in.
        manager->SetCommandBuffer(5);
    }

    void BeginRun() {
        clock->BeginRun();
        manager->BeginRun();
    }
    // One frame of `frameMs`; true when it asked for a swap.
    bool Frame(double frameMs = 16.0) {
        // The clock moves only after the frame's calls, so the run's frame n is presented at (n -
        // 1) × frameMs when all frames are equally long: the first at 0 ms, the 51st of 100 ms
        // each at 5000 ms.
        manager->BeginFrame();
        manager->Present();
        manager->EndFrame();
        TestPlatform::AdvanceMs(frameMs);
        return manager->NeedsSwap();
    }
    // The frame numbers (from 1) that were shown among `count` frames.
    std::vector<int> ShownFrames(int count, double frameMs = 16.0) {
        // Numbers start at 1 on each call, so they match the run's frame numbers only when no
        // frame was drawn before.
        std::vector<int> shown;
        for (int frame = 1; frame <= count; ++frame) {
            if (Frame(frameMs)) {
                shown.push_back(frame);
            }
        }
        return shown;
    }

    // Declared before manager, so the manager is destroyed first, while the owner and the clock
    // are still alive.
    FakeOwner owner;
    ORQ::TimeComponent* clock;
    std::unique_ptr<ORQ::OffScreenManagerComponent> manager;
};

TEST(OffScreenManager, InitBuildsTheMosaicAndClearsItOnce) {
    RecordingContext context;
    MosaicRun run;
    // The clear job is begun and ended without a draw, as its load action alone clears the mosaic.
    // That happens in a command buffer of its own, which is submitted before Init returns.
    EXPECT_EQ(context.Sequence(),
              (Texts{"GenTexture(0, screen_manager_backbuffer, 0, 10, 640x360x1, 1, 1, true, null) = true, 1",
                     "GenTexture(0, screen_manager_backbuffer, 0, 10, 640x360x1, 1, 1, true, null) = true, 2",
                     "GenJob(screen_manager_onscreen_job, 0, 1, 1) = 0",
                     "GenVertexBuffer(0, stride 16, sum 58, count 4, data) = true, 0",
                     "GenIndexBuffer(0, 13, 6, data) = true, 0",
                     "GenTexture(0, offscreen_mosaic_texture, 0, 10, 480x270x1, 1, 1, true, null) = true, 3",
                     "GenJob(offscreen_manager_mosaic_job, 0, 1, 1) = 1",
                     "GenJob(offscreen_manager_clear_mosaic_job, 0, 1, 1) = 2", "BeginCommandBuffer(0)", "Begin(2, 0)",
                     "End(2)", "EndCommandBuffer(0)", "SubmitCommandBuffer(0)",
                     "GenTexture(0, offscreen_finish_texture, 0, 10, 1x1x1, 1, 1, true, null) = true, 4",
                     "GenJob(screen_manager_force_finish_job, 0, 1, 1) = 3"}));
    const std::vector<NGL_job_descriptor>& jobs = TableSpy::Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    // Indexed by job id, since the spy stores descriptors in creation order. Two jobs share the
    // mosaic texture and differ in what they do with its old content.
    const int32_t expectedTexture[] = {0, kMosaicTexture, kMosaicTexture, kFinishTexture};
    // The mosaic job must keep the content, or drawing one tile would wipe the tiles drawn before
    // it. The other three jobs start from a cleared target.
    const int32_t expectedLoad[] = {NGL_LOAD_CLEAR, NGL_LOAD_KEEP, NGL_LOAD_CLEAR, NGL_LOAD_CLEAR};
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].m_subpasses[0].m_name);
        EXPECT_EQ(jobs[i].m_attachments[0].m_texture, expectedTexture[i]);
        EXPECT_EQ(jobs[i].m_attachments[0].m_load_action, expectedLoad[i]);
        EXPECT_EQ(jobs[i].m_user_data, run.manager.get());
    }
    EXPECT_EQ(VTRL::Transitions::Get().GetTextureState(kMosaicTexture), NGL_COLOR_ATTACHMENT);
    EXPECT_THROW(VTRL::Transitions::Get().GetTextureState(kFinishTexture), std::out_of_range) << "not tracked";
    // Tiles run from 0 to 99. Starting at the last one makes the first frame wrap round to tile 0.
    EXPECT_EQ(run.manager->GetTile(), 99u);
}

TEST(OffScreenManager, InitFailsWithoutAClock) {
    RecordingContext context;
    // This owner gets no TimeComponent. The manager is still created, and the lack shows only when
    // Init returns false and logs the reason.
    FakeOwner owner(RequiredOnlySettings(30000));
    owner.settings.screenmode = 1;
    auto manager = ORQ::CreateScreenManager(owner, owner.settings, 1920, 1080);
    EXPECT_FALSE(manager->Init());
    EXPECT_EQ(context.platform.logLines.back(), "OffScreenManager needs the TimeComponent");
}

TEST(OffScreenManager, MosaicIsCentredInTheWindow) {
    struct Case {
        int32_t width, height;
        std::vector<int32_t> expected;
    };
    // Each offset is half the window minus half the mosaic: 1920 / 2 - 480 / 2 = 720 and 1080 / 2
    // - 270 / 2 = 405. A portrait window swaps the mosaic's sides. The mosaic does not shrink for
    // a small window, so a width of 400 gives 200 - 240 = -40.
    const Case kCases[] = {
        {1920, 1080, {720, 405, 480, 270}},
        {1080, 1920, {405, 720, 270, 480}},
        {481, 271, {0, 0, 480, 270}},  // the halves truncate
        {400, 200, {-40, -35, 480, 270}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RecordingContext context;
        MosaicRun run(c.width, c.height);
        const int32_t* rectangle = run.manager->GetMosaicRectangle();
        EXPECT_EQ(std::vector<int32_t>(rectangle, rectangle + 4), c.expected);
    }
}

TEST(OffScreenManager, OrientationsFollowOriginAndAspect) {
    struct Case {
        int32_t origin;
        bool portrait;
        int32_t onscreen, mosaic;
    };
    // The on-screen value is 2 for portrait plus 1 for the origin with the NDC flip, so both
    // together give 3. The mosaic's value ignores the window's shape: 0 for a lower-left origin
    // and 1 for either upper-left one.
    const Case kCases[] = {
        {NGL_ORIGIN_UPPER_LEFT, false, 0, 1},
        {NGL_ORIGIN_UPPER_LEFT, true, 2, 1},
        {NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, false, 1, 1},
        {NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, true, 3, 1},
        {NGL_ORIGIN_LOWER_LEFT, false, 0, 0},
        {NGL_ORIGIN_LOWER_LEFT, true, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.origin) + (c.portrait ? " portrait" : " landscape"));
        // The API stays OpenGL in every row, so only the reported origin can cause the
        // differences.
        RecordingContext context(NGL_OPENGL, c.origin);
        MosaicRun run(c.portrait ? 1080 : 1920, c.portrait ? 1920 : 1080);
        EXPECT_EQ(run.manager->GetOrientation(), c.onscreen);
        EXPECT_EQ(run.manager->GetMosaicOrientation(), c.mosaic);
    }
}

TEST(OffScreenManager, TilesGoWhereTheOriginPutsThem) {
    struct Case {
        const char* name;
        int32_t origin;
        bool portrait;
        int frames;  // the last frame's tile is frames - 1
        const char* expected;
    };
    // The mosaic holds 10 × 10 tiles of 48 × 27. Tile 23 is column 3, row 2, so a lower-left
    // origin puts it at 3 × 48 = 144 and 2 × 27 = 54. An upper-left origin counts rows from the
    // other end, 243 - 54 = 189. In portrait without the NDC flip the columns are mirrored
    // instead: 432 - 144 = 288, with y at 54.
    const Case kCases[] = {
        {"tile 0 on OpenGL", NGL_ORIGIN_LOWER_LEFT, false, 1, "ViewportScissor(1, [0, 0, 48, 27], [0, 0, 48, 27])"},
        {"tile 0 on Direct3D", NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, false, 1,
         "ViewportScissor(1, [0, 243, 48, 27], [0, 243, 48, 27])"},
        {"tile 0 on portrait Direct3D", NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, true, 1,
         "ViewportScissor(1, [0, 243, 48, 27], [0, 243, 48, 27])"},
        {"tile 0 on Vulkan", NGL_ORIGIN_UPPER_LEFT, false, 1, "ViewportScissor(1, [0, 243, 48, 27], [0, 243, 48, 27])"},
        {"tile 0 on portrait Vulkan", NGL_ORIGIN_UPPER_LEFT, true, 1,
         "ViewportScissor(1, [432, 0, 48, 27], [432, 0, 48, 27])"},
        {"tile 99 on OpenGL", NGL_ORIGIN_LOWER_LEFT, false, 100,
         "ViewportScissor(1, [432, 243, 48, 27], [432, 243, 48, 27])"},
        {"tile 23 on OpenGL", NGL_ORIGIN_LOWER_LEFT, false, 24, "ViewportScissor(1, [144, 54, 48, 27], [144, 54, 48, 27])"},
        {"tile 23 on Vulkan", NGL_ORIGIN_UPPER_LEFT, false, 24,
         "ViewportScissor(1, [144, 189, 48, 27], [144, 189, 48, 27])"},
        {"tile 23 on portrait Vulkan", NGL_ORIGIN_UPPER_LEFT, true, 24,
         "ViewportScissor(1, [288, 54, 48, 27], [288, 54, 48, 27])"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingContext context(NGL_OPENGL, c.origin);
        MosaicRun run(c.portrait ? 1080 : 1920, c.portrait ? 1920 : 1080);
        run.BeginRun();
        for (int frame = 0; frame < c.frames; ++frame) {
            // Clearing before each frame leaves only the last frame's calls, whose first one is
            // the tile's viewport.
            context.recorder.ClearCalls();
            run.Frame();
        }
        EXPECT_EQ(context.Sequence().front(), c.expected);
    }
}

// The window shows the mosaic from the run's first frame on: the host shows it for the run with
// nothing drawn into it since.
TEST(OffScreenManager, TheRunsFirstFrameIsShownTheNextOnlyFlushes) {
    RecordingContext context;
    MosaicRun run;
    run.BeginRun();
    context.recorder.ClearCalls();
    EXPECT_TRUE(run.Frame());
    // The frame first draws its own texture into tile 0, then draws the mosaic into the centred
    // rectangle. Each texture goes from state 0 to 6 before the pass that reads it.
    EXPECT_EQ(context.Sequence(),
              (Texts{"ViewportScissor(1, [0, 0, 48, 27], [0, 0, 48, 27])", "Barrier(5, [texture 1 0 0 0 0->6])",
                     "Begin(1, 5)", "Draw(1, 2, 0, 1, [0], 0, 2)", "End(1)",
                     "ViewportScissor(0, [720, 405, 480, 270], [720, 405, 480, 270])",
                     "Barrier(5, [texture 3 0 0 0 0->6])", "Begin(0, 5)", "Draw(0, 2, 0, 1, [0], 0, 2)", "End(0)"}));
    EXPECT_EQ(TableSpy::DrawnTextures(), (std::vector<uint32_t>{1, kMosaicTexture}));
    EXPECT_EQ(run.manager->GetTile(), 0u);

    // The scene rendered into the next frame's texture meanwhile.
    VTRL::Transitions::Get().TransitionTexture(2, NGL_COLOR_ATTACHMENT).Flush(0);
    // Drops the calls of the first frame and of the transition above, leaving those of the second
    // frame.
    context.recorder.ClearCalls();
    // The spy keeps its own list, which ClearCalls on the recorder does not empty.
    TableSpy::DrawnTextures().clear();
    EXPECT_FALSE(run.Frame());
    // The source is now texture 2, as the two back buffers alternate. The mosaic was read when the
    // first frame was shown, so it must return from 6 to 0 before a tile can be drawn into it; one
    // barrier covers both textures. Without a showing, the frame ends in a flush.
    EXPECT_EQ(context.Sequence(),
              (Texts{"ViewportScissor(1, [48, 0, 48, 27], [48, 0, 48, 27])",
                     "Barrier(5, [texture 3 0 0 0 6->0, texture 2 0 0 0 0->6])", "Begin(1, 5)",
                     "Draw(1, 2, 0, 1, [0], 0, 2)", "End(1)", "Flush()"}));
    EXPECT_EQ(TableSpy::DrawnTextures(), std::vector<uint32_t>{2});
    EXPECT_EQ(run.manager->GetTile(), 1u);
}

TEST(OffScreenManager, ShownFrameDrawsTheMosaicAndSwaps) {
    RecordingContext context;
    MosaicRun run;
    run.BeginRun();
    for (int frame = 1; frame < 100; ++frame) {
        // The 99 frames take 1584 ms, well below the 5 seconds that would cause a showing, so only
        // the first one asks for a swap.
        EXPECT_EQ(run.Frame(), frame == 1);
    }
    // The scene rendered into the mosaic's source texture since: it is back in the colour state.
    VTRL::Transitions::Get().TransitionTexture(2, NGL_COLOR_ATTACHMENT).Flush(0);
    context.recorder.ClearCalls();
    TableSpy::DrawnTextures().clear();
    EXPECT_TRUE(run.Frame()) << "tile 99";
    // The first barrier does not name the mosaic: frame 2 put it back in state 0, and it has not
    // been shown since. Frame 100 is an even frame and so reads texture 2.
    EXPECT_EQ(context.Sequence(),
              (Texts{"ViewportScissor(1, [432, 243, 48, 27], [432, 243, 48, 27])",
                     "Barrier(5, [texture 2 0 0 0 0->6])", "Begin(1, 5)",
                     "Draw(1, 2, 0, 1, [0], 0, 2)", "End(1)",
                     "ViewportScissor(0, [720, 405, 480, 270], [720, 405, 480, 270])",
                     "Barrier(5, [texture 3 0 0 0 0->6])", "Begin(0, 5)", "Draw(0, 2, 0, 1, [0], 0, 2)", "End(0)"}));
    EXPECT_EQ(TableSpy::DrawnTextures(), (std::vector<uint32_t>{2, kMosaicTexture}));
}

TEST(OffScreenManager, ShowingsComeAtTheFirstFrameThenEvery100FramesOrTileLimitOr5Seconds) {
    struct Case {
        const char* name;
        int32_t tileLimit;
        double frameMs;
        int frames;
        std::vector<int> expected;
    };
    // With a limit of 30, frame 130 is shown because it draws tile 29 again after the wrap. With
    // 100 ms frames, number 51 starts 5000 ms after the first, 100 is tile 99, and 150 comes 5000
    // ms after that, so any showing restarts the wait. The last row shows that reaching 5000 ms is
    // enough: frame 5 starts at 4 × 1250.
    const Case kCases[] = {
        {"default: at tile 99", 100000000, 16.0, 250, {1, 100, 200}},
        {"tile limit 10", 10, 16.0, 45, {1, 10, 20, 30, 40}},
        {"tile limit 30 restarts at tile 99", 30, 16.0, 130, {1, 30, 60, 90, 100, 130}},
        {"slow frames: after 5000 ms", 100000000, 100.0, 160, {1, 51, 100, 150}},
        {"exactly 5000 ms shows", 100000000, 1250.0, 10, {1, 5, 9}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingContext context;
        MosaicRun run(1920, 1080, c.tileLimit);
        run.BeginRun();
        EXPECT_EQ(run.ShownFrames(c.frames, c.frameMs), c.expected);
    }
}

TEST(OffScreenManager, WarmUpDrawsATileAndTheMosaic) {
    RecordingContext context;
    MosaicRun run;
    context.recorder.ClearCalls();
    // Called before BeginRun, so the tile is still 99 and the viewport is the mosaic's last one.
    // No frame is open, so WarmUp begins, ends and submits the command buffer itself.
    run.manager->WarmUp();
    EXPECT_EQ(context.Sequence(),
              (Texts{"BeginCommandBuffer(5)", "ViewportScissor(1, [432, 243, 48, 27], [432, 243, 48, 27])",
                     "Barrier(5, [texture 2 0 0 0 0->6])", "Begin(1, 5)", "Draw(1, 2, 0, 1, [0], 0, 2)", "End(1)",
                     "ViewportScissor(0, [720, 405, 480, 270], [720, 405, 480, 270])",
                     "Barrier(5, [texture 3 0 0 0 0->6])", "Begin(0, 5)", "Draw(0, 2, 0, 1, [0], 0, 2)", "End(0)",
                     "EndCommandBuffer(5)", "SubmitCommandBuffer(5)"}));
    // The mosaic was drawn to the on-screen job, but a warm-up must not make the host swap.
    EXPECT_FALSE(run.manager->NeedsSwap());
    EXPECT_EQ(run.manager->GetError(), QXC::QXC_OK);
    EXPECT_EQ(context.recorder.ShaderLoads().size(), 2u) << "the mosaic job and the on-screen job";
}

TEST(OffScreenManager, LoopEndShowsTheMosaicUnlessTheLastTileWasZero) {
    struct Case {
        int frames;
        bool shows;
    };
    // Frames 1 and 101 both draw tile 0, so nothing is shown at the end. After 37 frames the last
    // tile is 36. After 100 it is 99, and the mosaic is shown again although frame 100 has just
    // shown it.
    const Case kCases[] = {{1, false}, {101, false}, {37, true}, {100, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frames);
        RecordingContext context;
        MosaicRun run;
        run.BeginRun();
        run.ShownFrames(c.frames);
        context.recorder.ClearCalls();
        run.manager->FinishFrames();
        EXPECT_EQ(run.manager->NeedsSwap(), c.shows);
        if (!c.shows) {
            // Without a showing, not even an empty command buffer may be submitted.
            EXPECT_TRUE(context.Sequence().empty());
            continue;
        }
        const Texts sequence = context.Sequence();
        ASSERT_FALSE(sequence.empty());
        EXPECT_EQ(sequence.front(), "BeginCommandBuffer(5)");
        // The on-screen viewport directly follows the start of the buffer, so no further tile is
        // drawn.
        EXPECT_EQ(sequence[1], "ViewportScissor(0, [720, 405, 480, 270], [720, 405, 480, 270])");
        // The calls in between are not compared, because the mosaic's state differs: it is still 0
        // after frame 37, but already 6 after frame 100 was shown.
        EXPECT_EQ(Texts(sequence.end() - 4, sequence.end()),
                  (Texts{"Draw(0, 2, 0, 1, [0], 0, 2)", "End(0)", "EndCommandBuffer(5)", "SubmitCommandBuffer(5)"}));
    }
}

TEST(OffScreenManager, FinishForcesCompletionOnOpenGL) {
    RecordingContext context;
    MosaicRun run;
    run.BeginRun();
    run.ShownFrames(3);
    context.recorder.ClearCalls();
    run.manager->Finish(false);
    // Without forced completion, one Finish call is all that is made.
    EXPECT_EQ(context.Sequence(), Texts{"Finish()"});

    context.recorder.ClearCalls();
    TableSpy::DrawnTextures().clear();
    run.manager->Finish(true);
    // Forcing completion draws the mosaic into the 1 × 1 finish texture. That draw reads the
    // mosaic, so it depends on the tiles drawn into it before. The custom action comes after the
    // submit, when the draw has been handed over.
    EXPECT_EQ(context.Sequence(),
              (Texts{"BeginCommandBuffer(5)", "ViewportScissor(3, [0, 0, 1, 1], [0, 0, 1, 1])",
                     "Barrier(5, [texture 3 0 0 0 0->6])", "Begin(3, 5)", "Draw(3, 2, 0, 1, [0], 0, 2)", "End(3)",
                     "EndCommandBuffer(5)", "SubmitCommandBuffer(5)", "CustomAction(3, -2)"}));
    EXPECT_EQ(TableSpy::DrawnTextures(), std::vector<uint32_t>{kMosaicTexture});
}

} // namespace

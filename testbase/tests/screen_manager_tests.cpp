/*
 * Checks which screen manager is chosen for given settings and origin, and which graphics calls
 * the managers then make, without a driver. A recording context stands in for the graphics layer
 * and keeps each call as a line of text with its arguments and result, so the tests compare whole
 * sequences and thereby their order. The context is created before the owner and the manager,
 * because making and initialising a manager already logs and issues calls, and it is destroyed
 * after them. Calls add up in the recorder until they are cleared, so tests that look at one phase
 * clear it first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testbase/offscreen_manager.h"
#include "testbase/onscreen_manager.h"
#include "testbase/screen_manager.h"
#include "testbase/virtual_resolution_manager.h"
#include "testbase/testing/fake_owner.h"
#include "recording_fixture.h"

namespace {

using orq_testing::FakeOwner;
using orq_testing::RequiredOnlySettings;
using orq_tests::RecordingContext;
using orq_tests::TableSpy;
using Texts = std::vector<std::string>;

// Both parameters feed the choice in CreateScreenManager; the other settings stay as
// RequiredOnlySettings gives them, so a test that needs a size or screenshot frames must set these
// before it creates the manager.
ORQ::TestSettings Settings(int32_t screenMode, bool virtualResolution) {
    ORQ::TestSettings settings = RequiredOnlySettings(30000);
    settings.screenmode = screenMode;
    settings.virtual_resolution = virtualResolution;
    return settings;
}

// Screen mode decides first: mode 1 gives the off-screen manager whether or not a virtual
// resolution is asked for, and the flag matters only in mode 0. The modes 2 and -1 yield a null
// manager, which a caller has to check.
TEST(CreateScreenManager, ChoosesByScreenModeAndLogsTheChoice) {
    struct Case {
        int32_t screenMode;
        bool virtualResolution;
        const char* expectedLog;  // null: no manager
    };
    const Case kCases[] = {
        {0, false, "Using OnScreenManager"},
        {0, true, "Using VirtualResolutionManager"},
        {1, false, "Using OffScreenManager"},
        {1, true, "Using OffScreenManager"},
        {2, false, nullptr},
        {-1, true, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.screenMode) + (c.virtualResolution ? " virtual" : ""));
        RecordingContext context;
        FakeOwner owner(Settings(c.screenMode, c.virtualResolution));
        std::unique_ptr<ORQ::ScreenManagerComponent> manager =
            ORQ::CreateScreenManager(owner, owner.settings, 1920, 1080);
        // A refused mode leaves no log line either. The remaining checks dereference the manager,
        // so this case ends here.
        if (!c.expectedLog) {
            EXPECT_EQ(manager, nullptr);
            EXPECT_TRUE(context.platform.logLines.empty());
            continue;
        }
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(context.platform.logLines, Texts{c.expectedLog});
        EXPECT_EQ(manager->GetName(), "ScreenManagerComponent");
        EXPECT_EQ(manager->GetOwner(), &owner);
        EXPECT_TRUE(manager->NeedsSwap());
        EXPECT_EQ(manager->GetCommandBuffer(), 0u);
        const bool isOffScreen = dynamic_cast<ORQ::OffScreenManagerComponent*>(manager.get()) != nullptr;
        // The off-screen manager derives from the virtual resolution one, so this cast also
        // succeeds in screen mode 1: for {1, false} both flags are true. To tell the two apart,
        // test for the off-screen type.
        const bool isVirtual = dynamic_cast<ORQ::VirtualResolutionManagerComponent*>(manager.get()) != nullptr;
        EXPECT_EQ(isOffScreen, c.screenMode == 1);
        EXPECT_EQ(isVirtual, c.screenMode == 1 || c.virtualResolution);
    }
}

// A swap chain of upper-left origin shows clip y -1 at the top: screen mode 0 renders there at the
// window's size, landscape, and blits the frame upright; the other origins draw straight into it.
TEST(CreateScreenManager, ScreenModeZeroOnAnUpperLeftOriginBlitsAWindowSizedFrame) {
    // The portrait row shows the sides being swapped: a 360 x 640 window still gets a 640 x 360
    // frame, and orientation 3 turns it to fit the window during the blit.
    const struct {
        const char* name;
        int32_t origin;
        int32_t windowWidth, windowHeight;
        const char* expectedLog;
        int32_t expectedWidth, expectedHeight;  // of the frame the scene renders
        int32_t expectedOrientation;            // -1: no blit
    } kCases[] = {
        {"lower left", NGL_ORIGIN_LOWER_LEFT, 640, 360, "Using OnScreenManager", 640, 360, -1},
        {"upper left and NDC flip", NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, 640, 360, "Using OnScreenManager", 640, 360, -1},
        {"upper left", NGL_ORIGIN_UPPER_LEFT, 640, 360, "Using VirtualResolutionManager at the window's size", 640, 360, 1},
        {"upper left, portrait", NGL_ORIGIN_UPPER_LEFT, 360, 640, "Using VirtualResolutionManager at the window's size", 640, 360, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordingContext context(NGL_VULKAN, c.origin);
        FakeOwner owner(Settings(0, false));
        auto manager = ORQ::CreateScreenManager(owner, owner.settings, c.windowWidth, c.windowHeight);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(context.platform.logLines, Texts{c.expectedLog});
        ASSERT_TRUE(manager->Init());
        int32_t width = 0, height = 0;
        manager->GetSize(width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
        auto* blit = dynamic_cast<ORQ::VirtualResolutionManagerComponent*>(manager.get());
        // The cast is null for the plain on-screen manager, which has no orientation; -1 stands
        // for that, as real orientations start at 0.
        EXPECT_EQ(blit ? blit->GetOrientation() : -1, c.expectedOrientation);
    }
}

// With no blit in between, the manager's own work is only bookkeeping: warm-up, present and the
// end of a frame issue no graphics call at all.
TEST(OnScreenManager, RendersIntoTheBackBufferAndSwapsEveryFrame) {
    RecordingContext context;
    FakeOwner owner(Settings(0, false));
    auto manager = ORQ::CreateScreenManager(owner, owner.settings, 800, 600);
    ASSERT_TRUE(manager->Init());
    manager->WarmUp();
    int32_t width = 0, height = 0;
    for (int frame = 0; frame < 3; ++frame) {
        manager->BeginFrame();
        // GetRenderTarget returns an index into GetRenderTargets, not a texture id. Here the list
        // holds the single id 0, which means the window's back buffer.
        EXPECT_EQ(manager->GetRenderTargets()[manager->GetRenderTarget()], 0u);
        manager->GetSize(width, height);
        manager->Present();
        manager->EndFrame();
        EXPECT_TRUE(manager->NeedsSwap());
    }
    EXPECT_EQ(manager->GetRenderTargets(), std::vector<uint32_t>{0});
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(context.Sequence().empty()) << "the scene draws straight into the window";

    // FinishFrames turns NeedsSwap off, so a loop that swaps on this flag must ask before calling
    // it.
    manager->FinishFrames();
    EXPECT_FALSE(manager->NeedsSwap()) << "no extra swap after the loop";
    // Either argument leads to exactly one Finish call here, hence two in the recording.
    manager->Finish(true);
    manager->Finish(false);
    EXPECT_EQ(context.Sequence(), (Texts{"Finish()", "Finish()"}));
}

TEST(ScreenManager, ClearJobClearsTheBackBufferOnce) {
    RecordingContext context;
    FakeOwner owner(Settings(0, false));
    auto manager = ORQ::CreateScreenManager(owner, owner.settings, 800, 600);
    // The clear job needs no Init before it. This one call creates the job, then opens, fills and
    // submits command buffer 0 itself, so it must not be made while that buffer is being recorded.
    manager->CreateClearJob();
    EXPECT_EQ(context.Sequence(), (Texts{"GenJob(screen_manager_clear_screen_job, 0, 1, 1) = 0", "BeginCommandBuffer(0)",
                                         "Begin(0, 0)", "End(0)", "EndCommandBuffer(0)", "SubmitCommandBuffer(0)"}));
    ASSERT_EQ(TableSpy::Jobs().size(), 1u);
    const NGL_job_descriptor& job = TableSpy::Jobs()[0];
    ASSERT_EQ(job.m_attachments.size(), 1u);
    EXPECT_EQ(job.m_attachments[0].m_texture, 0);
    EXPECT_EQ(job.m_attachments[0].m_load_action, NGL_LOAD_CLEAR);
    EXPECT_EQ(job.m_attachments[0].m_store_action, NGL_STORE_KEEP);
    EXPECT_EQ(job.m_subpasses[0].m_usages, std::vector<int32_t>{NGL_COLOR_ATTACHMENT});
    EXPECT_EQ(job.m_load_shader_callback, &ORQ::ScreenManagerComponent::LoadBlitShader);
    // The clear draws nothing, so no manager is attached to the job; the blit job made in Init
    // does carry one.
    EXPECT_EQ(job.m_user_data, nullptr);
}

// A 1280 × 720 virtual resolution.
struct VirtualRun {
    // Creates and initialises the manager at once, so a RecordingContext must already exist, and
    // Init's calls are in its recording when the constructor returns. A window of 1920 x 1080
    // differs from the frame size, which makes the two distinguishable in the recorded calls.
    explicit VirtualRun(int32_t windowWidth = 1920, int32_t windowHeight = 1080, std::vector<int32_t> screenshots = {})
        : owner(Settings(0, true)) {
        owner.settings.test_width = 1280;
        owner.settings.test_height = 720;
        owner.settings.screenshot_frame_list = std::move(screenshots);
        manager = ORQ::CreateScreenManager(owner, owner.settings, windowWidth, windowHeight);
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow; after a failed Init the test therefore carries on.
        EXPECT_TRUE(manager->Init());
    }

    // Declared before the manager, which keeps a pointer to its owner: members are destroyed in
    // reverse order, so the manager goes first.
    FakeOwner owner;
    std::unique_ptr<ORQ::ScreenManagerComponent> manager;
};

TEST(VirtualResolutionManager, InitMakesTwoTargetsAJobAndTheQuad) {
    RecordingContext context;
    VirtualRun run;
    EXPECT_EQ(context.Sequence(),
              (Texts{"GenTexture(0, screen_manager_backbuffer, 0, 10, 1280x720x1, 1, 1, true, null) = true, 1",
                     "GenTexture(0, screen_manager_backbuffer, 0, 10, 1280x720x1, 1, 1, true, null) = true, 2",
                     "GenJob(screen_manager_onscreen_job, 0, 1, 1) = 0",
                     "GenVertexBuffer(0, stride 16, sum 58, count 4, data) = true, 0",
                     "GenIndexBuffer(0, 13, 6, data) = true, 0"}));
    // The targets have the ids 1 and 2, so render target index n is texture n + 1 in the recorded
    // calls; id 0 remains the back buffer.
    EXPECT_EQ(run.manager->GetRenderTargets(), (std::vector<uint32_t>{1, 2}));
    for (const NGL_texture_descriptor& texture : TableSpy::Textures()) {
        EXPECT_EQ(texture.m_wrap_mode, 1u);
        EXPECT_EQ(texture.m_filter, 0u);
        EXPECT_EQ(texture.m_depth, 1);
        EXPECT_FALSE(texture.m_unordered_access);
        EXPECT_FALSE(texture.m_readable) << "no screenshot frames";
    }
    // Init registers both targets as colour attachments, the state from which Present's barrier
    // later moves them so that the blit can sample them.
    EXPECT_EQ(VTRL::Transitions::Get().GetTextureState(1), NGL_COLOR_ATTACHMENT);
    EXPECT_EQ(VTRL::Transitions::Get().GetTextureState(2), NGL_COLOR_ATTACHMENT);

    ASSERT_EQ(TableSpy::Jobs().size(), 1u);
    const NGL_job_descriptor& job = TableSpy::Jobs()[0];
    EXPECT_EQ(job.m_attachments[0].m_texture, 0);
    EXPECT_EQ(job.m_attachments[0].m_load_action, NGL_LOAD_CLEAR);
    // The shader callback is a static function, so the manager can reach it only through the job's
    // user data.
    EXPECT_EQ(job.m_user_data, run.manager.get());
    EXPECT_EQ(job.m_setting0, 1);
    EXPECT_EQ(job.m_setting1, 0);

    int32_t width = 0, height = 0;
    run.manager->GetSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
}

// A target has to be created readable, so the screenshot list must be filled in before Init; one
// listed frame makes both targets readable, since either may be current when the screenshot is
// taken.
TEST(VirtualResolutionManager, TargetsAreReadableOnlyWithScreenshotFrames) {
    for (const bool withScreenshots : {false, true}) {
        SCOPED_TRACE(withScreenshots);
        RecordingContext context;
        VirtualRun run(1920, 1080, withScreenshots ? std::vector<int32_t>{10} : std::vector<int32_t>{});
        ASSERT_EQ(TableSpy::Textures().size(), 2u);
        EXPECT_EQ(TableSpy::Textures()[0].m_readable, withScreenshots);
        EXPECT_EQ(TableSpy::Textures()[1].m_readable, withScreenshots);
    }
}

TEST(VirtualResolutionManager, FramesAlternateTargetsAndPresentStretchesToTheWindow) {
    RecordingContext context;
    VirtualRun run;
    // The blit is recorded into the buffer set here, which is why the barrier and Begin below
    // carry 4.
    run.manager->SetCommandBuffer(4);
    // Drops the calls made by Init, so that the first frame's sequence can be compared whole.
    context.recorder.ClearCalls();

    std::vector<uint32_t> targets;
    for (int frame = 1; frame <= 3; ++frame) {
        run.manager->BeginFrame();
        targets.push_back(run.manager->GetRenderTarget());
        run.manager->Present();
        run.manager->EndFrame();
        EXPECT_TRUE(run.manager->NeedsSwap());
        // Only the first frame is compared, as the recording keeps growing with the later ones.
        // The barrier has to come before Begin, because the draw samples the target that the scene
        // has just rendered. Present neither opens nor submits the command buffer: the caller does
        // both around it.
        if (frame == 1) {
            EXPECT_EQ(context.Sequence(), (Texts{"ViewportScissor(0, [0, 0, 1920, 1080], [0, 0, 1920, 1080])",
                                                 "Barrier(4, [texture 1 0 0 0 0->6])", "Begin(0, 4)",
                                                 "Draw(0, 2, 0, 1, [0], 0, 2)", "End(0)"}));
        }
    }
    // BeginFrame makes the switch. A new manager's current index is 1, as the warm-up test shows
    // by drawing texture 2, so the first frame moves to index 0 and the next ones to 1 and 0
    // again.
    EXPECT_EQ(targets, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(TableSpy::DrawnTextures(), (std::vector<uint32_t>{1, 2, 1})) << "the uniform value is the target's id";
    // Three draws load the shader once: the renderer is built at the first draw and then reused.
    EXPECT_EQ(context.recorder.ShaderLoads().size(), 1u) << "one renderer for the orientation";

    run.manager->FinishFrames();
    EXPECT_FALSE(run.manager->NeedsSwap());
    context.recorder.ClearCalls();
    run.manager->Finish(true);
    EXPECT_EQ(context.Sequence(), Texts{"Finish()"});
}

// Warm-up runs the same blit as Present, so the shader is built before the first frame. Unlike
// Present it opens and submits the command buffer itself, and must therefore be called outside any
// recording of that buffer.
TEST(VirtualResolutionManager, WarmUpBuildsTheBlitRenderer) {
    RecordingContext context;
    VirtualRun run;
    run.manager->SetCommandBuffer(2);
    context.recorder.ClearCalls();
    run.manager->WarmUp();
    EXPECT_FALSE(run.manager->IsWarmUp());
    EXPECT_EQ(context.Sequence(),
              (Texts{"BeginCommandBuffer(2)", "ViewportScissor(0, [0, 0, 1920, 1080], [0, 0, 1920, 1080])",
                     "Barrier(2, [texture 2 0 0 0 0->6])", "Begin(0, 2)", "Draw(0, 2, 0, 1, [0], 0, 2)", "End(0)",
                     "EndCommandBuffer(2)", "SubmitCommandBuffer(2)"}));
    ASSERT_EQ(context.recorder.ShaderLoads().size(), 1u);
    const ngl::testing::ShaderLoad& load = context.recorder.ShaderLoads()[0];
    EXPECT_EQ(load.shader_code, 0u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the source begins with the version line.
    EXPECT_EQ(load.sources[NGL_VERTEX_SHADER].m_source_data.rfind("#version 400\n", 0), 0u);
    EXPECT_EQ(load.sources[NGL_FRAGMENT_SHADER].m_source_data.rfind("#version 400\n", 0), 0u);
    for (int stage = NGL_GEOMETRY_SHADER; stage < NGL_NUM_SHADER_TYPES; ++stage) {
        EXPECT_TRUE(load.sources[stage].m_source_data.empty());
    }
    EXPECT_EQ(run.manager->GetError(), QXC::QXC_OK);
}

// The expected value is the sum of two parts: 1 for either upper-left origin and 2 for a portrait
// window. An upper-left origin with a portrait window thus gives 1 + 2 = 3.
TEST(VirtualResolutionManager, OrientationFollowsOriginAndAspect) {
    struct Case {
        int32_t origin;
        bool portrait;
        int32_t expected;
    };
    const Case kCases[] = {
        {NGL_ORIGIN_LOWER_LEFT, false, 0},
        {NGL_ORIGIN_LOWER_LEFT, true, 2},
        {NGL_ORIGIN_UPPER_LEFT, false, 1},
        {NGL_ORIGIN_UPPER_LEFT, true, 3},
        {NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, false, 1},
        {NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP, true, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.origin) + (c.portrait ? " portrait" : " landscape"));
        RecordingContext context(NGL_OPENGL, c.origin);
        // Only the window is turned; the frame stays 1280 x 720 in both cases.
        VirtualRun run(c.portrait ? 1080 : 1920, c.portrait ? 1920 : 1080);
        auto* manager = static_cast<ORQ::VirtualResolutionManagerComponent*>(run.manager.get());
        EXPECT_EQ(manager->GetOrientation(), c.expected);
        context.recorder.ClearCalls();
        manager->BeginFrame();
        manager->Present();
        ASSERT_EQ(context.recorder.ShaderLoads().size(), 1u);
        // The orientation is passed on as the shader code, so each orientation selects its own
        // variant of the blit shader.
        EXPECT_EQ(context.recorder.ShaderLoads()[0].shader_code, static_cast<uint32_t>(c.expected));
    }
}

TEST(VirtualResolutionManager, ABadShaderRecordsShaderErrorAndSendsNoSource) {
    // An API without a shading language makes the blit shader fail to compile.
    RecordingContext context(NGL_NO_API);
    // Init still succeeds, since the shader is compiled at the first draw and not here; the
    // failure appears during the warm-up.
    VirtualRun run;
    run.manager->WarmUp();
    EXPECT_EQ(run.manager->GetError(), QXC::QXC_SHADER_ERROR);
    ASSERT_EQ(context.recorder.ShaderLoads().size(), 1u);
    // The load callback is still called after a failed compile and has no way to stop the draw, so
    // it leaves every stage empty and the error is kept in the manager.
    for (const NGL_shader_source& source : context.recorder.ShaderLoads()[0].sources) {
        EXPECT_TRUE(source.m_source_data.empty());
    }
    // The log also holds the line about the chosen manager, so the message is searched for, and by
    // its prefix alone.
    bool logged = false;
    for (const std::string& line : context.platform.logLines) {
        logged = logged || line.rfind("Compile error:\n", 0) == 0;
    }
    EXPECT_TRUE(logged);
}

// The callback sets the list's length itself: an empty list grows to one entry and a list of three
// shrinks to one, so entries declared earlier do not survive.
TEST(LoadBlitShader, UniformListEndsAsOneTexEntry) {
    const std::vector<std::vector<NGL_shader_uniform>> kLists = {
        {},
        {{"mvp", NGL_FLOAT4X4, 0, 2}},
        {{"a", NGL_FLOAT, 0, 1}, {"b", NGL_FLOAT2, 0, 1}, {"c", NGL_TEXTURE, 0, 4}},
    };
    RecordingContext context;
    // Taken by value because the callback changes the list in place, while the table is constant.
    for (std::vector<NGL_shader_uniform> uniforms : kLists) {
        SCOPED_TRACE(uniforms.size());
        NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
        ORQ::ScreenManagerComponent::LoadBlitShader(NGL_job_descriptor{}, 0, 0, sources, uniforms);
        ASSERT_EQ(uniforms.size(), 1u);
        EXPECT_EQ(uniforms[0].m_name, "tex");
        EXPECT_FALSE(sources[NGL_FRAGMENT_SHADER].m_source_data.empty());
    }
    // A new entry keeps the record's defaults.
    std::vector<NGL_shader_uniform> uniforms;
    NGL_shader_source sources[NGL_NUM_SHADER_TYPES];
    ORQ::ScreenManagerComponent::LoadBlitShader(NGL_job_descriptor{}, 0, 1, sources, uniforms);
    EXPECT_EQ(uniforms[0].m_format, NGL_UNIFORM_UNDECLARED);
    EXPECT_EQ(uniforms[0].m_size, 0);
    EXPECT_EQ(uniforms[0].m_group, 1);
}

} // namespace

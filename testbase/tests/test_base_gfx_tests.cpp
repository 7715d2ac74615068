// The graphics test base over the recording back end: init's failures and results, the frame
// loop's order, the command-buffer rotation, cancelling, the context descriptor's handles, the
// requirement exceptions, release and screenshots.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "hexrt/require.h"
#include "ngl/ngl_table.h"
#include "testbase/input_component.h"
#include "testbase/test_base_gfx.h"
#include "testbase/testing/fake_owner.h"
#include "qxc/file.h"
#include "test_base_fixture.h"

namespace orq_tests {
namespace {

using orq_testing::FakeHostContext;
using orq_testing::SceneDouble;

// Counts the recorded calls that went through one slot of the graphics table. The recorder
// accumulates over the whole test, so a second scene adds to the count of the first.
size_t CountSlot(const ngl::testing::RecordingBackend& recorder, ngl::Slot slot) {
    return static_cast<size_t>(std::count_if(recorder.Calls().begin(), recorder.Calls().end(),
                                             [slot](const ngl::testing::RecordedCall& call) { return call.slot == slot; }));
}

// One row of the failure table: how to provoke the failure and what it must leave behind. The two
// hooks run at different times because the description is read when the scene is made, while the
// scene's own switches exist only afterwards.
struct InitFailure {
    const char* name;
    int hostType;
    std::function<void(GraphicsTestFixture&)> prepare;  // edits the description before the test is made
    std::function<void(SceneDouble&)> script;           // sets the scene up after it is made
    QXC::QXC_Status code;
    const char* errorString;
    const char* platformLine;  // expected in the platform log, or null
    const char* coreLine;      // expected in the core log, or null
};

class InitFailures : public GraphicsTestFixture {};

// Walks through init's failure points, from the graphics context to the blit shader, and checks
// that each leaves its own status code, no stored result and a scene that can still be terminated.
// Both factors of the command-buffer configuration are tried as zero, since either one makes the
// rotation empty: 0 x 3 and 3 x 0 both give no buffers.
TEST_F(InitFailures, EachFailingStepLeavesItsCodeAndNoResult) {
    const auto none = [](GraphicsTestFixture&) {};
    const auto plain = [](SceneDouble&) {};
    const InitFailure cases[] = {
        {"no API", GraphicsContext::CONTEXT_NONE, none, plain, QXC::QXC_GPU_CONTEXT_FAILED,
         "Unable to initalize GPU context", "Can not initialize NGL!", nullptr},
        {"unknown host type", 16, none, plain, QXC::QXC_GPU_CONTEXT_FAILED, "Unable to initalize GPU context",
         "Can not initialize NGL!", nullptr},
        {"Direct3D 11 type on a host without a device", GraphicsContext::CONTEXT_DX11, none, plain,
         QXC::QXC_GPU_CONTEXT_FAILED, "Unable to initalize GPU context", "Can not initialize NGL!", nullptr},
        {"component init", GraphicsContext::CONTEXT_GL, none, [](SceneDouble& s) { s.hideClock = true; },
         QXC::QXC_UNKNOWNERROR, "UNKNOWNERROR", nullptr, "Can not initialize VSyncComponent"},
        {"0 x 3 command buffers", GraphicsContext::CONTEXT_GL, none,
         [](SceneDouble& s) { s.buffersPerFrame = 0; s.framesInRotation = 3; }, QXC::QXC_UNKNOWNERROR,
         "UNKNOWNERROR", "Illegal command buffer configuration: 0 x 3", nullptr},
        {"3 x 0 command buffers", GraphicsContext::CONTEXT_GL, none,
         [](SceneDouble& s) { s.buffersPerFrame = 3; s.framesInRotation = 0; }, QXC::QXC_UNKNOWNERROR,
         "UNKNOWNERROR", "Illegal command buffer configuration: 3 x 0", nullptr},
        {"screen mode 2", GraphicsContext::CONTEXT_GL,
         [](GraphicsTestFixture& f) { f.descriptor.raw_config["screenmode"] = 2; }, plain, QXC::QXC_UNKNOWNERROR,
         "UNKNOWNERROR", nullptr, "Can not initialize ScreenManagerComponent"},
        {"missing play_time", GraphicsContext::CONTEXT_GL,
         [](GraphicsTestFixture& f) { f.descriptor.raw_config.erase("play_time"); }, plain,
         QXC::QXC_UNKNOWNERROR, "UNKNOWNERROR", nullptr, nullptr},
        {"scene load", GraphicsContext::CONTEXT_GL, none,
         [](SceneDouble& s) { s.initSceneStatus = QXC::QXC_FILE_NOT_FOUND; }, QXC::QXC_FILE_NOT_FOUND,
         "FILE_NOT_FOUND", nullptr, nullptr},
        {"blit shader", GraphicsContext::CONTEXT_GL, none, [](SceneDouble& s) { s.breakBlitShader = true; },
         QXC::QXC_SHADER_ERROR, "SHADER_ERROR", nullptr, nullptr},
    };
    // Some rows edit the description, one even erases a key, so each round starts again from this
    // copy.
    const tfw::Descriptor original = descriptor;
    for (const InitFailure& c : cases) {
        SCOPED_TRACE(c.name);
        descriptor = original;
        // All rows share one platform and one log. Without clearing, a line from an earlier row
        // could satisfy a later expectation.
        platform.logLines.clear();
        log->lines.clear();
        // Has to come before the scene is made, because making it turns the description into the
        // JSON text that init will read.
        c.prepare(*this);
        FakeHostContext host(c.hostType);
        SceneDouble& test = MakeScene(host);
        c.script(test);

        EXPECT_FALSE(test.init());
        EXPECT_EQ(test.GetErrorCode(), c.code);
        // Checks the text for the status separately, since init itself stores no result that would
        // carry it.
        EXPECT_EQ(ORQ::ResultErrorName(c.code), std::string(c.errorString));
        // The host reports the failed load itself.
        EXPECT_EQ(test.result(), "");
        // A null expectation means the row makes no claim about that log; it does not demand that
        // the log be empty.
        if (c.platformLine) {
            EXPECT_TRUE(Contains(platform.logLines, c.platformLine));
        }
        if (c.coreLine) {
            EXPECT_TRUE(Contains(log->lines, c.coreLine));
        }
        // Terminate has to succeed after a partial init as well, and must leave no global platform
        // pointer behind.
        EXPECT_TRUE(test.terminate());
        EXPECT_EQ(QXC::g_os, nullptr);
        // The host is local to this round and the scene holds its address, so the scene is
        // destroyed before the host goes out of scope.
        scene.reset();
    }
}

TEST_F(InitFailures, TextThatIsNotJsonFailsWithUnknownError) {
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    // Replaces the valid text that MakeScene has already set.
    test.setConfig("{not json");
    EXPECT_FALSE(test.init());
    EXPECT_EQ(test.GetErrorCode(), QXC::QXC_UNKNOWNERROR);
    ASSERT_FALSE(log->lines.empty());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the parser's own message after it is left open.
    EXPECT_EQ(log->lines[0].rfind("Failed to parse config: ", 0), 0u) << log->lines[0];
    EXPECT_EQ(test.result(), "");
    // Parsing fails before init replaces the global platform pointer, so it still points to the
    // fixture's platform.
    EXPECT_EQ(QXC::g_os, &platform) << "no platform object was made";
}

// Cancelling first must not turn the failed init into a stored cancelled result: the flag stays
// set and the result stays empty.
TEST_F(InitFailures, ACancelledFailedInitBuildsNoResultEither) {
    FakeHostContext host(GraphicsContext::CONTEXT_NONE);
    SceneDouble& test = MakeScene(host);
    test.cancel();
    EXPECT_FALSE(test.init());
    EXPECT_TRUE(test.isCancelled());
    EXPECT_EQ(test.result(), "");
}

// The scene stores its own error result during the load and the load then fails. Init must return
// false without clearing or overwriting that result.
TEST_F(InitFailures, AResultTheDerivedTestBuiltIsKept) {
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    test.initSceneStatus = QXC::QXC_FILE_NOT_FOUND;
    test.onInitScene = [](SceneDouble& s) { s.MakeErrorResult("INIT_FAILED", tfw::Result::FAILED); };
    EXPECT_FALSE(test.init());
    EXPECT_EQ(ResultGroup().results.at(0).error_string, "INIT_FAILED");
}

class TestBaseGfx : public GraphicsTestFixture {};

TEST_F(TestBaseGfx, InitLogsItsStepsAndWarmsUp) {
    // Host and scene write to the same event list, which is what makes their relative order
    // checkable below.
    FakeHostContext host(GraphicsContext::CONTEXT_GL, &events);
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    EXPECT_EQ(test.name(), "gl_test");
    EXPECT_EQ(test.surfaceWidth_, 64);
    EXPECT_EQ(test.surfaceHeight_, 32);
    EXPECT_EQ(platform.logLines.front(), "Architecture: linux-x86_64-gcc12");
    EXPECT_TRUE(Contains(platform.logLines, "System render target format: color 8888 (RGBA8) - depth 24 (D24)"));
    EXPECT_TRUE(Contains(platform.logLines, "Init test: gl_test"));
    EXPECT_TRUE(Contains(platform.logLines, "Test loaded in 0 second(s)"));
    EXPECT_TRUE(Contains(platform.logLines, "Warm up ready"));
    EXPECT_EQ(platform.logLines.back(), "Warm up executed in 0 second(s)");
    // The context is made current before the scene is created, and buffer 0 is handed out before
    // the scene loads, so loading can already record commands. The swap comes last and presents
    // the warm-up.
    const std::vector<std::string> expected = {"makeCurrent", "CreateScene", "SetCommandBuffers(0)", "InitScene",
                                               "WarmUp", "swapBuffers"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(recorder.CallTexts().back(), "CustomAction(0, -1)");
}

// Intercepts the back end's factory to see the descriptor that init builds. The system colour
// buffer is asked to be readable only when the run is on screen and a screenshot list is given:
// mode 0 with \"100\" gives true, while mode 1 or an empty list gives false.
TEST_F(TestBaseGfx, ContextDescriptorFlagsFollowTheSettings) {
    // Static, because the replacement factory captures nothing and can reach only variables with
    // static storage.
    static NGL_context_descriptor seen;
    static ngl::BackendFactory recording = nullptr;
    // Registering returns the previous factory. The replacement notes the descriptor and forwards
    // to that one, so init still gets a working context; the same value is put back at the end.
    recording = ngl::RegisterBackend(ngl::Backend::opengl4, [](const NGL_context_descriptor& d) {
        seen = d;
        return recording(d);
    });
    struct Case {
        int32_t screenmode;
        const char* frames;
        bool readable;
    } cases[] = {{0, "100", true}, {1, "100", false}, {0, "", false}};
    for (const Case& c : cases) {
        descriptor.raw_config["screenmode"] = c.screenmode;
        descriptor.raw_config["screenshot_frames"] = c.frames;
        descriptor.raw_config["validation_layer"] = true;
        descriptor.env.graphics.deviceid = "gpu;1";
        FakeHostContext host;
        SceneDouble& test = MakeScene(host);
        ASSERT_TRUE(test.init());
        EXPECT_EQ(seen.m_system_color_buffer_readable, c.readable) << c.screenmode << " " << c.frames;
        EXPECT_EQ(seen.m_api, NGL_OPENGL);
        EXPECT_EQ(seen.m_major_version, 4);
        EXPECT_EQ(seen.m_minor_version, 5);
        EXPECT_TRUE(seen.m_enable_validation);
        EXPECT_EQ(seen.m_info, "gpu;1");
        EXPECT_EQ(seen.m_system_width, 64);
        EXPECT_EQ(seen.m_system_height, 32);
        EXPECT_EQ(seen.m_log_function, &ORQ::TestBaseGFX::GraphicsLogCallback);
        EXPECT_TRUE(seen.m_handles.empty());
        scene.reset();
    }
    ngl::RegisterBackend(ngl::Backend::opengl4, recording);
}

// The meaning of a native handle depends on its position, so the whole vector is compared for each
// API: display then window for Vulkan, the window alone for Direct3D 12, and the host's three
// pointers in a fixed order for Direct3D 11.
TEST_F(TestBaseGfx, NativeHandlesGoDownInTheirOrder) {
    static NGL_context_descriptor seen;
    static ngl::BackendFactory vulkan = nullptr;
    static ngl::BackendFactory d3d11 = nullptr;
    static ngl::BackendFactory d3d12 = nullptr;
    // Each replacement keeps a copy of the descriptor and passes the call on to the factory it
    // displaced, held in a static of its own.
    vulkan = ngl::RegisterBackend(ngl::Backend::vulkan, [](const NGL_context_descriptor& d) { seen = d; return vulkan(d); });
    d3d11 = ngl::RegisterBackend(ngl::Backend::direct3d11, [](const NGL_context_descriptor& d) { seen = d; return d3d11(d); });
    d3d12 = ngl::RegisterBackend(ngl::Backend::direct3d12, [](const NGL_context_descriptor& d) { seen = d; return d3d12(d); });

    {
        FakeHostContext host(GraphicsContext::CONTEXT_VULKAN);
        ASSERT_TRUE(MakeScene(host).init());
        EXPECT_EQ(seen.m_api, NGL_VULKAN);
        EXPECT_EQ(seen.m_handles, (std::vector<void*>{host.display, reinterpret_cast<void*>(host.window)}));
        EXPECT_EQ(seen.m_major_version, 1);
        // Destroyed inside the block, while the host it points to is still alive.
        scene.reset();
    }
    {
        FakeHostContext host(GraphicsContext::CONTEXT_DX12);
        ASSERT_TRUE(MakeScene(host).init());
        EXPECT_EQ(seen.m_api, NGL_DIRECT3D_12);
        EXPECT_EQ(seen.m_handles, (std::vector<void*>{reinterpret_cast<void*>(host.window)}));
        scene.reset();
    }
    {
        orq_testing::FakeDXHost host;
        ASSERT_TRUE(MakeScene(host).init());
        EXPECT_EQ(seen.m_api, NGL_DIRECT3D_11);
        EXPECT_EQ(seen.m_handles, (std::vector<void*>{reinterpret_cast<void*>(0x1001), reinterpret_cast<void*>(0x1002),
                                                      reinterpret_cast<void*>(0x1003)}));
        scene.reset();
    }
    ngl::RegisterBackend(ngl::Backend::vulkan, vulkan);
    ngl::RegisterBackend(ngl::Backend::direct3d11, d3d11);
    ngl::RegisterBackend(ngl::Backend::direct3d12, d3d12);
}

// A host that refuses a call is reported by an exception rather than by a failed init. The
// exception carries the text of the failed expression and the function name, so renaming either in
// the graphics base changes what this test expects.
TEST_F(TestBaseGfx, RefusedHostCallsRaiseTheRequirementException) {
    struct Case {
        bool current;
        bool swap;
        const char* expression;
        const char* function;
    } cases[] = {{false, true, "ctx_->makeCurrent()", "ORQ::TestBaseGFX::InitRenderAPI"},
                 {true, false, "ctx_->swapBuffers()", "ORQ::TestBaseGFX::init"}};
    for (const Case& c : cases) {
        FakeHostContext host;
        host.makeCurrentAnswer = c.current;
        host.swapAnswer = c.swap;
        SceneDouble& test = MakeScene(host);
        try {
            test.init();
            // Reached only when init returned normally, which would mean that the refusal went
            // unnoticed.
            ADD_FAILURE() << "no exception for " << c.expression;
        } catch (const hexrt::RequireException& e) {
            EXPECT_EQ(e.expression(), c.expression);
            EXPECT_EQ(e.function(), c.function);
            EXPECT_NE(e.file().find("testbase/src/test_base_gfx"), std::string::npos) << e.file();
            EXPECT_GT(e.line(), 0);
        }
        scene.reset();
    }

    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    // Turned off after init, since the warm-up swap has to succeed before the frame loop's own
    // swap can be the one that fails.
    host.swapAnswer = false;
    try {
        test.run();
        ADD_FAILURE() << "no exception";
    } catch (const hexrt::RequireException& e) {
        EXPECT_EQ(e.expression(), "ctx_->swapBuffers()");
        EXPECT_EQ(e.function(), "ORQ::TestBaseGFX::run");
    }
}

// A spy on the table slots the frame loop calls, noting them among the scene's and host's events.
struct LoopSpy {
    // Holds the target list in a function-local static, so the capture-free functions placed in
    // the table can find it.
    static std::vector<std::string>*& Events() {
        static std::vector<std::string>* events = nullptr;
        return events;
    }
    // Puts noting functions into the table slots. They do not forward to what was there before, so
    // from here on these calls appear in the event list and not in the recorder. The list must
    // outlive the last call through the table.
    static void Install(std::vector<std::string>& events) {
        Events() = &events;
        EndCommandBuffer = [](uint32_t id) { Events()->push_back("EndCommandBuffer(" + std::to_string(id) + ")"); };
        SubmitCommandBuffer = [](uint32_t id) { Events()->push_back("SubmitCommandBuffer(" + std::to_string(id) + ")"); };
        CustomAction = [](uint32_t id, int32_t action) {
            Events()->push_back("CustomAction(" + std::to_string(id) + ", " + std::to_string(action) + ")");
        };
        Finish = [] { Events()->push_back("Finish"); };
    }
};

// Two buffers per frame and two frames in rotation give ids 0 to 3. Init takes 0 and 1, so the
// first frame gets 2 and 3, the second 0 and 1, the third 2 and 3 again, and the closing step 0
// and 1. The loop itself ends and submits just the last id of each pair.
TEST_F(TestBaseGfx, AThreeFrameRunKeepsTheLoopOrder) {
    descriptor.raw_config["max_rendered_frames"] = 3;
    FakeHostContext host(GraphicsContext::CONTEXT_GL, &events);
    SceneDouble& test = MakeScene(host);
    test.buffersPerFrame = 2;
    test.framesInRotation = 2;
    ASSERT_TRUE(test.init());
    // Drops what init noted, so the expected list starts with the run's own makeCurrent.
    events.clear();
    LoopSpy::Install(events);

    test.run();
    const std::vector<std::string> expected = {
        "makeCurrent",
        "SetCommandBuffers(2, 3)", "Update", "Render", "EndCommandBuffer(3)", "SubmitCommandBuffer(3)",
        "CustomAction(0, -1)", "swapBuffers",
        "SetCommandBuffers(0, 1)", "Update", "Render", "EndCommandBuffer(1)", "SubmitCommandBuffer(1)",
        "CustomAction(0, -1)", "swapBuffers",
        "SetCommandBuffers(2, 3)", "Update", "Render", "EndCommandBuffer(3)", "SubmitCommandBuffer(3)",
        "CustomAction(0, -1)", "swapBuffers",
        // The on-screen manager asks for no swap after its FinishFrames.
        "SetCommandBuffers(0, 1)",
        "Finish",
        "doneCurrent",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(test.GetFrameCount(), 3u);
    const tfw::ResultGroup group = ResultGroup();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::OK);
    EXPECT_EQ(group.results[0].gfx_result.frame_count, 3);
    // The expected rate follows from this time: 3 frames in 0.030 seconds are 100 per second.
    EXPECT_EQ(group.results[0].elapsed_time, 30) << "three frames of 10 ms";
    EXPECT_DOUBLE_EQ(group.results[0].gfx_result.fps, 100.0);
}

// Off screen, the frames do not each reach the window: of two frames only the first swaps, and the
// rest is presented in one step after the loop. That step records into the buffer handed out last,
// so it has to be ended and submitted before the swap.
TEST_F(TestBaseGfx, OffScreenRunPresentsTheMosaicAfterTheLoop) {
    descriptor.raw_config["screenmode"] = 1;
    descriptor.raw_config["max_rendered_frames"] = 2;
    FakeHostContext host(GraphicsContext::CONTEXT_GL, &events);
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    events.clear();
    LoopSpy::Install(events);
    test.run();
    // After the loop: the final SetCommandBuffers, then FinishFrames' own buffer and the swap it asks for.
    const auto last = std::find(events.rbegin(), events.rend(), "SetCommandBuffers(0)").base();
    // Guards the range of four built below from running past the end of the list.
    ASSERT_GE(events.end() - last, 4);
    EXPECT_EQ(std::vector<std::string>(last, last + 4),
              (std::vector<std::string>{"EndCommandBuffer(0)", "SubmitCommandBuffer(0)", "CustomAction(0, -1)",
                                        "swapBuffers"}));
    EXPECT_EQ(events.back(), "doneCurrent");
    EXPECT_EQ(host.swaps, 1 + 1 + 1) << "warm-up, the run's first frame and after the loop";
    EXPECT_EQ(ResultGroup().results.at(0).status, tfw::Result::OK);

    // The frame's off-screen target is read back in the state the tracker holds for it.
    test.SaveScreenshot("offscreen");
    EXPECT_TRUE(Contains(log->lines, "Screenshot captured: " + descriptor.env.write_path + "offscreen.tga"));
}

// The run ends by giving up the host's context, so terminate must make it current again before it
// releases graphics objects, and let it go afterwards. A second terminate must touch neither the
// host nor the graphics instance.
TEST_F(TestBaseGfx, TerminateAfterRunReleasesWithTheHostContextCurrent) {
    descriptor.raw_config["max_rendered_frames"] = 1;
    FakeHostContext host(GraphicsContext::CONTEXT_GL, &events);
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    test.run();
    ASSERT_EQ(events.back(), "doneCurrent");
    events.clear();
    EXPECT_TRUE(test.terminate());
    EXPECT_EQ(events, (std::vector<std::string>{"makeCurrent", "doneCurrent"}));
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
    events.clear();
    EXPECT_TRUE(test.terminate());
    EXPECT_TRUE(events.empty()) << "nothing left to release";
}

// The first id of a list is the number of earlier lists modulo 3, times 3. The fourth list wraps
// round to 0, and the fifth, handed out after the loop, starts at 3.
TEST_F(TestBaseGfx, CommandBuffersRotateByOneFrame) {
    descriptor.raw_config["max_rendered_frames"] = 3;
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    test.buffersPerFrame = 3;
    test.framesInRotation = 3;
    ASSERT_TRUE(test.init());
    test.run();
    const std::vector<std::vector<uint32_t>> expected = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 1, 2}, {3, 4, 5}};
    EXPECT_EQ(test.commandBufferLists, expected) << "init, three frames and the one after the loop";
}

TEST_F(TestBaseGfx, CancelDuringRunEndsAfterTheFrameWithPresentAndResult) {
    FakeHostContext host(GraphicsContext::CONTEXT_GL, &events);
    SceneDouble& test = MakeScene(host);
    test.onRender = [](SceneDouble& s) {
        // The frame count is still 1 while the second frame renders, so the cancel falls in the
        // middle of that frame. The frame is completed and counted, which gives 2.
        if (s.GetFrameCount() == 1) {
            s.cancel();
        }
    };
    ASSERT_TRUE(test.init());
    events.clear();
    test.run();
    EXPECT_EQ(test.GetFrameCount(), 2u);
    EXPECT_EQ(host.swaps, 1 + 2) << "warm-up and two frames";
    // Cancelling leaves the loop early but does not skip the closing step, so one more list is
    // handed out after the two frames.
    EXPECT_EQ(test.commandBufferLists.size(), 1u + 2u + 1u) << "init, two frames and the final present";
    EXPECT_EQ(events.back(), "doneCurrent");
    const tfw::ResultGroup group = ResultGroup();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::CANCELLED);
    // A cancelled run reports -1 rather than the two frames it did render, so readers of the
    // result can't mistake it for a measurement.
    EXPECT_EQ(group.results[0].gfx_result.frame_count, -1);
}

// A stop during the load ends it at the next step: no warm-up, no frame, a cancelled result.
TEST_F(TestBaseGfx, CancelDuringInitEndsTheLoadBeforeTheWarmUp) {
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    // The scene's load step cancels without reporting an error itself, so it is the flag that
    // makes init return false.
    test.onInitScene = [](SceneDouble& s) { s.cancel(); };
    EXPECT_FALSE(test.init());
    EXPECT_EQ(std::count(events.begin(), events.end(), "WarmUp"), 0) << "the scene's warm-up";
    EXPECT_EQ(host.swaps, 0);
    // As every failed init: no result of the base's own; the host reports the cancelled load.
    EXPECT_TRUE(test.isCancelled());
    EXPECT_EQ(test.result(), "");
}

// Release has to happen once however it is reached: through terminate, a repeated terminate, the
// destructor, or a mix of them. The recorder's count of destroyed contexts shows this.
TEST_F(TestBaseGfx, TerminateThenDestructorReleaseOnce) {
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    EXPECT_NE(test.GetComponent("InputComponent"), nullptr);
    EXPECT_TRUE(test.terminate());
    // Terminate drops the components and clears the global platform and the write path, so nothing
    // process-wide still refers to this scene.
    EXPECT_EQ(test.GetComponent("InputComponent"), nullptr);
    EXPECT_EQ(QXC::g_os, nullptr);
    EXPECT_EQ(QXC::File::GetWritePath(), "");
    EXPECT_TRUE(test.terminate());
    scene.reset();
    EXPECT_EQ(CountSlot(recorder, ngl::Slot::DestroyContext), 1u);

    // Destroyed without terminate.
    SceneDouble& other = MakeScene(host);
    ASSERT_TRUE(other.init());
    scene.reset();
    // The recorder was not reset, so the total of 2 means one release for each of the two scenes.
    EXPECT_EQ(CountSlot(recorder, ngl::Slot::DestroyContext), 2u);
}

// Only one newline is removed: a text ending in two keeps the first. A text without a newline, and
// one that is empty after formatting, must pass through unchanged.
TEST_F(TestBaseGfx, GraphicsLogDropsOneTrailingNewline) {
    ORQ::TestBaseGFX::GraphicsLogCallback("shader %d failed\n\n", 7);
    ORQ::TestBaseGFX::GraphicsLogCallback("plain");
    ORQ::TestBaseGFX::GraphicsLogCallback("%s", "");
    EXPECT_EQ(platform.logLines, (std::vector<std::string>{"shader 7 failed\n", "plain", ""}));
}

// Synthetic read-back: 2 x 2 pixels whose bytes count up from 1.
bool SyntheticContent(uint32_t, uint32_t, uint32_t, uint32_t, NGL_format format, NGL_resource_state, uint32_t* width,
                      uint32_t* height, std::vector<uint8_t>* data) {
    // Refuses other formats, so a screenshot can succeed here only if it asks for 8-bit RGBA.
    if (format != NGL_R8_G8_B8_A8_UNORM) {
        return false;
    }
    *width = 2;
    *height = 2;
    data->clear();
    // Sixteen bytes are 2 x 2 pixels at four bytes each. All values differ, so a swapped channel
    // or row is visible in the file.
    for (uint8_t byte = 1; byte <= 16; ++byte) {
        data->push_back(byte);
    }
    return true;
}

TEST_F(TestBaseGfx, ScreenshotWritesABottomUpTgaOfTheReadBack) {
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    // Replaced after init, once the context exists, so the scene starts up normally and just the
    // read-back is synthetic.
    GetTextureContent = &SyntheticContent;
    test.SaveScreenshot("shot");

    const std::string path = descriptor.env.write_path + "shot.tga";
    EXPECT_TRUE(Contains(log->lines, "Screenshot captured: " + path));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep C++ from reading this line as a
    // function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // An 18-byte TGA header, followed by 2 x 2 pixels at three bytes each.
    ASSERT_EQ(bytes.size(), 18u + 12u);
    EXPECT_EQ(bytes[2], 2) << "uncompressed true colour";
    // Width and height are stored with the low byte first, so the second byte is shifted up by
    // eight bits.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 2);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 2);
    EXPECT_EQ(bytes[16], 24);
    // Bit 0x20 of the descriptor byte would mark the top row as first. With the bit clear, a
    // viewer takes the first stored row as the bottom one.
    EXPECT_EQ(bytes[17] & 0x20, 0) << "bottom row first";
    // RGB of the read-back rows in their order, stored as BGR.
    const std::vector<uint8_t> pixels(bytes.begin() + 18, bytes.end());
    // The first pixel is read back as 1, 2, 3, 4 and stored as 3, 2, 1; the fourth byte of each
    // pixel is alpha and is dropped. The rows are not reordered, as 11, 10, 9 still follows 7, 6,
    // 5.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13}));
}

TEST_F(TestBaseGfx, AFailedReadBackWritesNothing) {
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    ASSERT_TRUE(test.init());
    GetTextureContent = [](uint32_t, uint32_t, uint32_t, uint32_t, NGL_format, NGL_resource_state, uint32_t*,
                           uint32_t*, std::vector<uint8_t>*) { return false; };
    test.SaveScreenshot("shot");
    // The message carries the bare screenshot name, without folder or extension, unlike the one
    // for a successful capture.
    EXPECT_TRUE(Contains(log->lines, "Could not capture screen to shot"));
    EXPECT_FALSE(std::filesystem::exists(descriptor.env.write_path + "shot.tga"));
}

TEST_F(TestBaseGfx, InputSourceReachesTheInputComponent) {
    orq_testing::QueuedInputSource source;
    FakeHostContext host;
    SceneDouble& test = MakeScene(host);
    test.setInputSource(&source);  // before init: kept for the component init makes
    ASSERT_TRUE(test.init());
    // Queued after init, so the event can arrive only if the component holds on to the source it
    // was given.
    source.Push(tfw::InputEvent::KEY, 65, 1);
    auto* input = dynamic_cast<ORQ::InputComponent*>(test.GetComponent("InputComponent"));
    ASSERT_NE(input, nullptr);
    // The queued event is taken in at the start of a frame; the key state is asked for after that.
    input->BeginFrame();
    EXPECT_TRUE(input->IsKeyDown(65));
}

} // namespace
} // namespace orq_tests

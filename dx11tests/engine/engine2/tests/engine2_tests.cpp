// Engine2's scene choice, answers, resize, features and loading, over the reference device.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <qxc/io_exception.h>
#include <qxc/material.h>

#include "dx11tests/uvq_scene_30.h"
#include "engine2_fixture.h"

namespace {

using engine2testing::Engine2Fixture;
using engine2testing::ProbeEngine2;

using Engine2Test = Engine2Fixture;

// The name is compared whole and with its case. A different case, a blank on either side, a
// trailing newline or an empty name all lead to UVQ_Scene_30, just as "Engine3" does.
TEST_F(Engine2Test, ChoosesTheForwardSceneOnlyForTheExactEngineName) {
    struct Case {
        const char* engine;
        bool forward;
    };
    const Case cases[] = {
        {"Engine2", true}, {"engine2", false}, {"ENGINE2", false}, {"Engine2 ", false},
        {" Engine2", false}, {"", false}, {"Engine3", false}, {"Engine2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("engine \"") + c.engine + "\"");
        descriptor_.SetEngine(c.engine);
        // The scene is chosen in the constructor, so each name needs a new engine, and no
        // Initialize is needed to see the result.
        Engine2 engine(&setup_);
        ASSERT_NE(engine.GetScene(), nullptr);
        EXPECT_EQ(dynamic_cast<UVQ_Scene_27*>(engine.GetScene()) != nullptr, c.forward);
        EXPECT_EQ(dynamic_cast<UVQ_Scene_30*>(engine.GetScene()) != nullptr, !c.forward);
    }
}

// A negative frame step makes the score the number of frames; zero or more makes it the elapsed
// time in milliseconds. Zero belongs to the timed side. The two inputs, 7 and 1234, differ so that
// the score shows which one was used.
TEST_F(Engine2Test, ScoreAndUnitFollowTheFrameStep) {
    struct Case {
        int frameStepMs;
        float score;
        const char* unit;
    };
    const Case cases[] = {{-1, 7.0f, "frames"}, {-20, 7.0f, "frames"}, {0, 1234.0f, "msec"}, {40, 1234.0f, "msec"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameStepMs);
        descriptor_.SetFrameStepTime(c.frameStepMs);
        ProbeEngine2 engine(&setup_);
        engine.setFrameCount(7);
        engine.setElapsedTime(1234);
        EXPECT_EQ(engine.getScore(), c.score);
        EXPECT_STREQ(engine.getUnit(), c.unit);
    }
}

// The engine keeps no copies of these counters: values written to the scene's fields after
// construction show up in its answers at once. A count of -1 means not measured, which keeps it
// apart from a measured 0.
TEST_F(Engine2Test, AnswersTheScenesCounters) {
    Engine2 engine(&setup_);
    UVQ_Scene& scene = *engine.GetScene();
    EXPECT_FALSE(engine.hidesFrameRate());
    EXPECT_EQ(engine.reservedCount(), 0);
    EXPECT_FALSE(engine.reservedFlag());
    // Never measured, and nothing covered yet.
    EXPECT_EQ(engine.getTextureCount(), -1);
    EXPECT_EQ(engine.getSamplesPassed(), -1);
    EXPECT_EQ(engine.getInstructionCount(), -1);
    EXPECT_EQ(engine.getPixelCoverage(), 0.0f);

    scene.indexCount = 600;
    scene.triangleCount = 200;
    scene.drawCalls = 12;
    scene.textureCount = 5;
    scene.samplesPassed = 9;
    scene.instructionCount = 3;
    // Coverage is the covered share of all pixels, here 1 / 4 = 0.25, which a float holds exactly,
    // so comparing for equality is sound.
    scene.coveredPixels = 1;
    scene.totalPixels = 4;
    EXPECT_EQ(engine.getVertexCount(), 600u);
    EXPECT_EQ(engine.getPrimitiveCount(), 200u);
    EXPECT_EQ(engine.getDrawCalls(), 12u);
    EXPECT_EQ(engine.getTextureCount(), 5);
    EXPECT_EQ(engine.getSamplesPassed(), 9);
    EXPECT_EQ(engine.getInstructionCount(), 3);
    EXPECT_EQ(engine.getPixelCoverage(), 0.25f);
    // With no pixels at all the share would be 0 / 0; the answer has to be 0 and not NaN.
    scene.coveredPixels = 0;
    scene.totalPixels = 0;
    EXPECT_EQ(engine.getPixelCoverage(), 0.0f);
}

// The engine takes over the new window size in every screen mode and answers true. Only on screen
// does it pass the size on to the scene and write it back into the description; the other two
// modes keep rendering at 640 x 360.
TEST_F(Engine2Test, ResizesTheSceneOnlyOnScreen) {
    struct Case {
        int screenMode;
        bool sceneResized;
    };
    const Case cases[] = {{ORQ::TestDescriptor::kOnScreen, true},
                          {ORQ::TestDescriptor::kOffScreen, false},
                          {ORQ::TestDescriptor::kHybrid, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenMode);
        // The on-screen case leaves 800 x 1200 in the shared description, so the size is set again
        // for each case.
        descriptor_.SetScreenMode(c.screenMode).SetWindowWidth(640).SetWindowHeight(360);
        ProbeEngine2 engine(&setup_);
        UVQ_Scene& scene = *engine.GetScene();
        // Without Initialize the scene has no viewport size yet. This gives it a known one, so
        // that an unchanged size can be recognised.
        scene.resize(640, 360);

        EXPECT_TRUE(engine.resize(800, 1200));
        EXPECT_EQ(engine.windowWidth(), 800);
        EXPECT_EQ(engine.windowHeight(), 1200);
        EXPECT_EQ(scene.viewportWidth, c.sceneResized ? 800 : 640);
        EXPECT_EQ(scene.viewportHeight, c.sceneResized ? 1200 : 360);
        EXPECT_EQ(descriptor_.windowWidth, c.sceneResized ? 800 : 640);
        EXPECT_EQ(descriptor_.windowHeight, c.sceneResized ? 1200 : 360);
    }
}

// Feature 0 switches the render bits and feature 1 the tessellation, each without touching the
// other. Any other number tried here is ignored.
TEST_F(Engine2Test, SetsTheScenesRenderAndTessellationSwitches) {
    Engine2 engine(&setup_);
    UVQ_Scene& scene = *engine.GetScene();
    scene.tessellation = false;
    engine.setFeature(0, true);
    EXPECT_TRUE(scene.GetRenderBits());
    EXPECT_FALSE(scene.tessellation);
    engine.setFeature(1, true);
    EXPECT_TRUE(scene.tessellation);
    engine.setFeature(0, false);
    EXPECT_FALSE(scene.GetRenderBits());
    engine.setFeature(1, false);
    EXPECT_FALSE(scene.tessellation);
    // Both switches are off at this point, so a number wrongly treated as 0 or 1 would turn one
    // on.
    for (int other : {-1, 2, 5}) {
        engine.setFeature(other, true);
        EXPECT_FALSE(scene.GetRenderBits()) << other;
        EXPECT_FALSE(scene.tessellation) << other;
    }
}

TEST_F(Engine2Test, DisplacementScaleSetsTheNamedMaterialsFactor) {
    struct Case {
        int kind;
        float scale;
        float car;
        float cliff1;
        float cliff2;
    };
    const Case cases[] = {
        {0, 0.5f, 32.0f, 16.0f, 16.0f}, {0, 0.001f, 1.0f, 16.0f, 16.0f}, {1, 2.0f, 16.0f, 64.0f, 64.0f},
        {1, 0.25f, 16.0f, 16.0f, 16.0f}, {1, 0.0f, 16.0f, 1.0f, 1.0f},   {2, 0.5f, 16.0f, 16.0f, 16.0f},
        {-1, 0.5f, 16.0f, 16.0f, 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " x " << c.scale);
        Engine2 engine(&setup_);
        UVQ_Scene& scene = *engine.GetScene();
        // The third name has text before the part that matters and the first has text after it, so
        // a match may lie anywhere in the name. The last name lacks the "_disp" part and must keep
        // its factor for both kinds.
        const char* names[] = {"vtrl4_car_disp_body", "vtrl4_cliff1_disp", "rock_vtrl4_cliff2_disp", "vtrl4_car"};
        for (const char* name : names) {
            scene.materials.push_back(new QXC::Material(name));
            scene.materials.back()->tessellationReserved = 16.0f;
        }
        engine.setDisplacementScale(c.kind, c.scale);
        EXPECT_EQ(scene.materials[0]->tessellationReserved, c.car);
        EXPECT_EQ(scene.materials[1]->tessellationReserved, c.cliff1);
        EXPECT_EQ(scene.materials[2]->tessellationReserved, c.cliff2);
        EXPECT_EQ(scene.materials[3]->tessellationReserved, 16.0f);
    }
}

// The scene goes once; the destructor then touches nothing (the sanitizer would see a second
// delete). Without a scene, init reports what a failed allocation would have left.
TEST_F(Engine2Test, FreeResourcesDeletesTheSceneOnce) {
    ProbeEngine2 engine(&setup_);
    engine.freeResources();
    EXPECT_EQ(engine.GetScene(), nullptr);
    engine.freeResources();
    EXPECT_EQ(engine.Initialize(), QXC::QXC_OUT_OF_MEMORY);
}

// The type has to match exactly, so "dxt1" and the empty string are refused like the unknown
// formats. The files on disk would load, which leaves the texture type as the only reason for the
// failure.
TEST_F(Engine2Test, RefusesAnUnsupportedTextureTypeBeforeLoading) {
    writeLoadableScene();
    for (const char* type : {"PVRTC", "dxt1", "ETC1to565", "ASTC", ""}) {
        SCOPED_TRACE(std::string("texture type \"") + type + "\"");
        descriptor_.SetTextureType(type).SetZPrepass(true);
        std::unique_ptr<ProbeEngine2> engine = standIn();
        float progress = 0.0f;
        engine->setProgress(&progress);
        EXPECT_EQ(engine->Initialize(), QXC::QXC_UNSUPPORTED_TC_TYPE);
        // A refused load leaves the scene in place, so its fields show how far Initialize got.
        UVQ_Scene& scene = *engine->GetScene();
        // Handed over before the check...
        EXPECT_EQ(scene.progressSink, &progress);
        EXPECT_TRUE(scene.zPrepass);
        // ...while nothing was sized or read.
        EXPECT_EQ(scene.viewportWidth, 0);
        EXPECT_EQ(scene.sceneVersion, QXC::SceneHandler::kUnsetSceneVersion);
        EXPECT_EQ(scene.GetMaterialFactory(), nullptr);
        EXPECT_TRUE(standIn_->gpuLoads.empty());
        EXPECT_EQ(progress, 0.0f);
    }
}

// Follows one successful load from the description to the scene. "Auto" ends up as "DXT1", and the
// z prepass and tessellation settings arrive as given.
TEST_F(Engine2Test, LoadsTheSceneWithTheDescriptionsSettings) {
    descriptor_.SetTextureType("Auto").SetZPrepass(true).SetTessellationEnabled(false);
    writeLoadableScene();
    std::unique_ptr<ProbeEngine2> engine = standIn();
    float progress = 0.0f;
    engine->setProgress(&progress);
    ASSERT_EQ(engine->Initialize(), QXC::QXC_OK);

    UVQ_Scene& scene = *engine->GetScene();
    EXPECT_EQ(scene.GetTextureType(), "DXT1");
    EXPECT_TRUE(os_->Logged("Texture type=DXT1"));
    EXPECT_TRUE(scene.zPrepass);
    EXPECT_FALSE(scene.tessellation);
    EXPECT_EQ(scene.viewportWidth, 640);
    EXPECT_EQ(scene.viewportHeight, 360);
    EXPECT_EQ(scene.sceneVersion, 2);
    // The scene file's own play time wins over the 10000 that the fixture put into the
    // description.
    EXPECT_EQ(scene.playTime, 3000);
    ASSERT_NE(scene.GetMaterialFactory(), nullptr);
    EXPECT_EQ(scene.GetFactory(3), scene.GetMaterialFactory());
    EXPECT_EQ(progress, 0.3f);
    EXPECT_EQ(standIn_->gpuLoads.size(), 1u);
}

// The switch lies at 24 bits, separately for colour and depth: 23 and below, including -1, give
// modes 6 and 1, while 24 and above give 5 and 2. The fsaa value passes through unchanged, and
// Initialize returns whatever status the GPU loading answered.
TEST_F(Engine2Test, GpuLoadingGetsTheTargetModesAndAnswersTheStatus) {
    struct Case {
        int colorBpp;
        int depthBpp;
        int fsaa;
        int colorMode;
        int depthMode;
        QXC::QXC_Status answer;
    };
    const Case cases[] = {
        {16, 16, 0, 6, 1, QXC::QXC_OK},
        {23, 23, 0, 6, 1, QXC::QXC_OK},
        {24, 24, 4, 5, 2, QXC::QXC_OK},
        {32, 32, 2, 5, 2, QXC::QXC_OFFSCREEN_NOT_SUPPORTED},
        {-1, -1, 0, 6, 1, QXC::QXC_FILE_NOT_FOUND},
    };
    writeLoadableScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colorBpp << "/" << c.depthBpp << "/" << c.fsaa);
        descriptor_.SetColorBpp(c.colorBpp).SetDepthBpp(c.depthBpp).SetFsaa(c.fsaa);
        // Each call points standIn_ at the new engine's scene, which that engine owns, so the
        // pointer is good only until the end of this pass.
        std::unique_ptr<ProbeEngine2> engine = standIn();
        standIn_->onGpuLoad = [&c] { return c.answer; };
        EXPECT_EQ(engine->Initialize(), c.answer);
        // Stops the test here if the GPU loading was not reached, because the next lines index the
        // first entry.
        ASSERT_EQ(standIn_->gpuLoads.size(), 1u);
        EXPECT_EQ(standIn_->gpuLoads[0].colorMode, c.colorMode);
        EXPECT_EQ(standIn_->gpuLoads[0].depthMode, c.depthMode);
        EXPECT_EQ(standIn_->gpuLoads[0].fsaa, c.fsaa);
    }
}

// Both failures come before the GPU loading, so nothing may be recorded there. The order of the
// cases matters: the folder lasts for the whole test, and the index track written for the second
// case would spoil the first, which needs it missing.
TEST_F(Engine2Test, SceneFilesThatDoNotLoadEndTheLoadingWithTheirStatus) {
    struct Case {
        const char* name;
        const char* sceneFile;
        bool withIndexTrack;
        QXC::QXC_Status expected;
        const char* logged;
    };
    const Case cases[] = {
        {"no scene files", kSceneFile, false, QXC::QXC_FILE_NOT_FOUND,
         "Missing file: animations/xCam_control_active_index_track"},
        {"a name without a scene version", "scene.xml", true, QXC::QXC_INVALID_SCENE_VERSION,
         "Process_Load: invalid scene!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withIndexTrack) writeTrack("xCam_control_active_index_track", QXC::Vector4(0, 0, 0, 1));
        descriptor_.SetSceneFile(c.sceneFile);
        std::unique_ptr<ProbeEngine2> engine = standIn();
        EXPECT_EQ(engine->Initialize(), c.expected);
        EXPECT_TRUE(os_->Logged(c.logged));
        EXPECT_TRUE(standIn_->gpuLoads.empty());
    }
}

// Throws from inside the GPU loading and checks that Initialize turns the exception into a status
// instead of letting it out. Both file exceptions become QXC_FILE_NOT_FOUND, std::bad_alloc
// becomes QXC_OUT_OF_MEMORY, and the other standard exceptions become QXC_UNKNOWNERROR.
TEST_F(Engine2Test, ExceptionsWhileLoadingAreLoggedAndMapped) {
    struct Case {
        const char* name;
        std::function<QXC::QXC_Status()> gpuLoad;
        QXC::QXC_Status expected;
        const char* logged;
    };
    // The text "%d %s" has to reach the log unchanged, which shows that an exception's message is
    // logged as data and not used as a format string.
    const Case cases[] = {
        {"file exception", [] () -> QXC::QXC_Status { throw QXC::IOException("cannot read images/a.png"); },
         QXC::QXC_FILE_NOT_FOUND, "cannot read images/a.png"},
        {"file exception of a missing file",
         [] () -> QXC::QXC_Status { throw QXC::FileNotExistsException("shaders/a"); }, QXC::QXC_FILE_NOT_FOUND,
         "The file does not exist=shaders/a"},
        {"memory exhausted", [] () -> QXC::QXC_Status { throw std::bad_alloc(); }, QXC::QXC_OUT_OF_MEMORY,
         "std::bad_alloc"},
        {"failed Direct3D call",
         [] () -> QXC::QXC_Status {
             throw std::runtime_error("Unexpected error code at: HRESULT ID3D11Device::CreateSamplerState()");
         },
         QXC::QXC_UNKNOWNERROR, "Unexpected error code at: HRESULT ID3D11Device::CreateSamplerState()"},
        {"logic error", [] () -> QXC::QXC_Status { throw std::logic_error("%d %s"); }, QXC::QXC_UNKNOWNERROR,
         "%d %s"},
    };
    writeLoadableScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all cases, so earlier lines are dropped to let the count below
        // cover this load alone.
        os_->ClearLines();
        std::unique_ptr<ProbeEngine2> engine = standIn();
        standIn_->onGpuLoad = c.gpuLoad;
        EXPECT_EQ(engine->Initialize(), c.expected);
        // Exactly one line: a message logged again further up the call chain would fail here.
        EXPECT_EQ(os_->CountOf(c.logged), 1);
    }
}

// One animate call is followed by two renderFrame calls, and both counts end at 2, so frames are
// counted when rendered and not when animated.
TEST_F(Engine2Test, RendersTheScenesFrame) {
    std::unique_ptr<ProbeEngine2> engine = loadedStandIn();
    ASSERT_TRUE(engine->animate(0));
    EXPECT_TRUE(engine->renderFrame(nullptr));
    EXPECT_TRUE(engine->renderFrame(nullptr));
    EXPECT_EQ(standIn_->framesRendered, 2);
    EXPECT_EQ(engine->GetFrameCount(), 2u);
}

} // namespace

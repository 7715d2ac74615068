// Engine2 over the earlier scenes' data set on the reference device: each scene loads with its GPU
// resources through the scene class its engine name selects, animates and draws its frames.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <d3dref/reference_device.h>

#include <qxc/file.h>
#include <qxc/os.h>
#include <qxc/testing/recording_os.h>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/engine2.h"
#include "dx11tests/fbo.h"
#include "dx11tests/globals_setup.h"
#include "dx11tests/shader.h"
#include "dx11tests/test_descriptor.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_scene_27.h"
#include "dx11tests/uvq_scene_30.h"

namespace {

namespace fs = std::filesystem;

// One row of the data set. The forward flag is the expected class: true means UVQ_Scene_27 and
// false means UVQ_Scene_30. The version is checked separately against what loading stored in the
// scene, because versions 1 and 2 share the engine name "Engine2".
struct SceneCase {
    const char* sceneFile;
    const char* engine;
    int version;
    bool forward;
};

class Engine2Scene : public ::testing::TestWithParam<SceneCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ORQ::SetGraphicsContext(&host_.context());
        fs::create_directories(writeFolder_);
        ASSERT_TRUE(ORQ::CreateGlobals(DX11_DATA "/", writeFolder_.c_str()));
        // CreateGlobals makes a platform object of its own, so the recording one goes in after it.
        // Its lines are what the test prints when Initialize fails.
        os_ = QXC::Testing::RecordingOS::Install();
        descriptor_.SetTestName("dx_scene").SetEngine(GetParam().engine).SetSceneFile(GetParam().sceneFile);
        descriptor_.SetTextureType("DXT1").SetWindowWidth(640).SetWindowHeight(360).SetColorBpp(24).SetDepthBpp(24);
        descriptor_.SetPlayTime(1000);
    }
    // Runs while host_ is still alive, so DestroyGlobals can retire a context that still exists.
    // The state stack outlives DestroyGlobals and is therefore taken down separately.
    void TearDown() override {
        ORQ::FBO::SetCurrent(nullptr);
        ORQ::DestroyGlobals();
        D3DStateStack::Install(nullptr);
        Shader::SetShaderDirectory("");
        QXC::File::ClearDataPaths();
        QXC::OS::Release(&QXC::g_os);
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(writeFolder_, ignored);
    }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 640, 360};
    ORQ::TestDescriptor descriptor_;
    // Has to stay below host_: members are built in declaration order, and this initialiser
    // already calls host_.context().
    ORQ::GlobalsSetup setup_{&host_.context(), &descriptor_, "dx_scene"};
    QXC::Testing::RecordingOS* os_ = nullptr;
    // The device's error and corruption messages, one per line.
    std::string errorMessages() {
        std::string text;
        for (const d3dref::Message& m : host_.inspection()->Messages()) {
            // Direct3D numbers severities from the worst upwards, corruption 0, error 1, warning
            // 2, so "at most ERROR" keeps the first two.
            if (m.severity <= D3D11_MESSAGE_SEVERITY_ERROR) text += m.text + "\n";
        }
        return text;
    }

    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::string writeFolder_ =
        (fs::path(::testing::TempDir()) / ("dx11_engine2_scene_" + std::to_string(::getpid()))).string();
};

TEST_P(Engine2Scene, LoadsAnimatesAndDrawsItsFrames) {
    const SceneCase& c = GetParam();
    // The constructor already picks the scene class from the description, which is why SetUp fills
    // in the engine name first.
    Engine2 engine(&setup_);
    float progress = 0.0f;
    engine.setProgress(&progress);
    ASSERT_EQ(engine.Initialize(), QXC::QXC_OK) << ::testing::PrintToString(os_->Lines());
    UVQ_Scene& scene = *engine.GetScene();
    EXPECT_EQ(scene.sceneVersion, c.version);
    EXPECT_EQ(dynamic_cast<UVQ_Scene_27*>(&scene) != nullptr, c.forward);
    EXPECT_EQ(dynamic_cast<UVQ_Scene_30*>(&scene) != nullptr, !c.forward);
    EXPECT_GE(progress, 0.3f);

    // Drops whatever was recorded during loading, so the check for draws below can only be met by
    // the three frames.
    host_.inspection()->ClearDrawRecords();
    for (int t : {0, 40, 80}) {
        ASSERT_TRUE(engine.animate(t));
        EXPECT_EQ(scene.animationTimeMs, static_cast<std::uint32_t>(t));
        engine.renderFrame(nullptr);
    }
    EXPECT_EQ(engine.GetStatus(), QXC::QXC_OK);
    EXPECT_EQ(errorMessages(), "") << "the device found faults while the scene loaded or drew";
    EXPECT_EQ(engine.GetFrameCount(), 3u);
    EXPECT_FALSE(host_.inspection()->DrawRecords().empty());
    EXPECT_GT(engine.getDrawCalls(), 0u);
    EXPECT_GT(engine.getPrimitiveCount(), 0u);
    EXPECT_FALSE(engine.animate(1000)) << "the play time is over";

    // The scene reference dangles from here on; only the engine's own pointer may still be looked
    // at.
    engine.freeResources();
    EXPECT_EQ(engine.GetScene(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EarlierScenes, Engine2Scene,
                         ::testing::Values(SceneCase{"dunmoor/scene_dunmoor.xml", "Engine2", 1, true},
                                           SceneCase{"fangor/scene_fangor.xml", "Engine2", 2, true},
                                           SceneCase{"velmora/scene_3.xml", "Engine3", 3, false}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) {
                             // Names each case after its folder, "fangor/scene_fangor.xml" giving
                             // "fangor", since googletest does not accept slashes or dots in these
                             // names.
                             return std::string(info.param.sceneFile).substr(0, std::string(info.param.sceneFile).find('/'));
                         });

} // namespace

// The newest test with its own scene, the scene-5 pipeline, over the recording back end with the
// authored test scene: it loads, runs and terminates, and U switches the scene's free camera once
// per press.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "hexrt/json.h"
#include "ngl/ngl_backend.h"
#include "ngl/testing/recording_backend.h"
#include "testbase/testing/fake_host.h"
#include "testbase/testing/test_platform.h"
#include "scene5/scene5_pipeline.h"
#include "scene_test_fixture.h"
#include "testfw/descriptor.h"
#include "testfw/result.h"
#include "ngl/transitions/transitions.h"
#include "vtrl5/vtrl5.h"

namespace vtrl_tests {
namespace {

// The factory is set in the constructor, so it is in place before init. It captures the platform
// by reference, so that object must outlive the test; here it is a fixture member and the test is
// a local of the test body.
class OnTestPlatform : public VTRL::Vtrl5 {
public:
    explicit OnTestPlatform(orq_testing::TestPlatform& platform) {
        createPlatform_ = [&platform] { return new orq_testing::ForwardingPlatform(platform); };
    }
};

class Vtrl5Scene : public ::testing::Test {
public:
    Vtrl5Scene() {
        VTRL::Transitions::Release();
        // The process id keeps test processes running at the same time out of each other's folder.
        write = std::filesystem::temp_directory_path() / ("vtrl5_scene_" + std::to_string(::getpid()));
        std::filesystem::create_directories(write);
        descriptor.test_id = "gl_5_high";
        descriptor.env.width = 64;
        descriptor.env.height = 64;
        descriptor.env.read_path = std::string(QXC_GENERATED_SCENES) + "/scene5/";
        descriptor.env.write_path = write.string() + "/";
        descriptor.raw_config = hexrt::JsonValue::object();
        descriptor.raw_config["engine"] = "scene5";
        descriptor.raw_config["scenefile"] = "scene_5_high.xml";
        descriptor.raw_config["color_bpp"] = 24;
        descriptor.raw_config["depth_bpp"] = 24;
        descriptor.raw_config["stencil_bpp"] = 8;
        // The authored images are stored for this texture type.
        descriptor.raw_config["texture_type"] = "ETC2";
        descriptor.raw_config["play_time"] = 100000;
        descriptor.raw_config["frame_step_time"] = 40;
        // Eight steps of 40 make 320, far below the play time of 100000, so the frame limit ends
        // the run and the count of 8 checked later is exact.
        descriptor.raw_config["max_rendered_frames"] = 8;
    }
    ~Vtrl5Scene() override {
        VTRL::Transitions::Release();
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the process from a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(write, ignored);
    }

    orq_testing::TestPlatform platform;
    ngl::testing::RecordingBackend recorder;
    orq_testing::FakeHostContext host;
    std::filesystem::path write;
    tfw::Descriptor descriptor;
};

TEST_F(Vtrl5Scene, LoadsRunsAndTerminatesWithUSwitchingTheFreeCamera) {
    OnTestPlatform test(platform);
    FrameInput input(test);
    // A switch in each held frame, 2 to 5, would make four and leave the camera off again, so the
    // check after the run would fail.
    input.Hold(VTRL::Vtrl5::kKeyU, 2, 6);  // held for four frames: one switch
    input.Hold(VTRL::Vtrl5::kKeyH, 2, 6);
    test.setContext(&host);
    test.setConfig(descriptor.toJSONString(false));
    test.setInputSource(&input);
    ASSERT_TRUE(test.init()) << test.result();
    // The test owns the scene, so this pointer may be used only until terminate.
    auto* scene = dynamic_cast<VTRL::Scene5Pipeline*>(test.GetScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetTextureType(), "ETC2");
    EXPECT_FALSE(scene->IsFreeCameraEnabled());

    test.run();
    const tfw::ResultGroup group = [&] {
        tfw::ResultGroup read;
        EXPECT_TRUE(read.fromJSONString(test.result())) << test.result();
        return read;
    }();
    // Stops here on an empty list, since the next line reads element 0.
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::OK);
    EXPECT_EQ(test.GetFrameCount(), 8u);
    EXPECT_TRUE(scene->IsFreeCameraEnabled());
    EXPECT_TRUE(scene->IsForceHighp());
    // "rror" matches both "Error" and "error". Only lines logged up to the end of the run are
    // searched.
    for (const std::string& line : platform.logLines) {
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    EXPECT_TRUE(test.terminate());
    EXPECT_EQ(test.GetScene(), nullptr);
    EXPECT_EQ(ngl::CurrentInstance(), nullptr);
}

} // namespace
} // namespace vtrl_tests

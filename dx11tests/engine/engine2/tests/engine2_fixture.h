#pragma once
// Engine2 over the reference device and a fresh data folder with a recording platform object.
// A stand-in 2.7 scene lets a test decide what the GPU loading answers and counts the frames and
// shader builds; the loader's own steps run for real on the files the test writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <qxc/os.h>
#include <qxc/testing/data_folder.h>
#include <qxc/testing/recording_os.h>
#include <qxc/testing/track_writer.h>

#include "dx11tests/engine2.h"
#include "dx11tests/globals_setup.h"
#include "dx11tests/test_descriptor.h"
#include "dx11tests/testing/reference_host.h"
#include "dx11tests/uvq_buffer.h"
#include "dx11tests/uvq_scene_27.h"

namespace engine2testing {

struct GpuLoad {
    ORQ::FBO_COLORMODE colorMode;
    ORQ::FBO_DEPTHMODE depthMode;
    int fsaa;
};

class StandInScene : public UVQ_Scene_27 {
public:
    QXC::QXC_Status Process_GL(ORQ::FBO_COLORMODE colorMode, ORQ::FBO_DEPTHMODE depthMode, int fsaa) override {
        gpuLoads.push_back({colorMode, depthMode, fsaa});
        return onGpuLoad ? onGpuLoad() : QXC::QXC_OK;
    }
    void RenderFrame() override { ++framesRendered; }
    QXC::QXC_Status CreateShaders() override {
        ++shaderBuilds;
        return QXC::QXC_OK;
    }

    // Answers (or throws) in place of the GPU loading; OK when empty.
    std::function<QXC::QXC_Status()> onGpuLoad;
    std::vector<GpuLoad> gpuLoads;
    int framesRendered = 0;
    int shaderBuilds = 0;
};

// Engine2 with the base's protected state in reach.
class ProbeEngine2 : public Engine2 {
public:
    using Engine2::Engine2;
    ProbeEngine2(ORQ::GlobalsSetup* setup, std::unique_ptr<UVQ_Scene> scene) : Engine2(setup, std::move(scene)) {}

    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }
    int animationTimeMs() const { return currentTimeMs_; }
    void setFrameCount(std::uint32_t frames) { frameCount_ = frames; }

    // One frame's key flags: the keys listed are down, the previous flags are the last frame's.
    void setKeys(const std::vector<int>& keys) {
        InputState& input = GetInputState();
        std::copy(std::begin(input.keys), std::end(input.keys), std::begin(input.previousKeys));
        std::fill(std::begin(input.keys), std::end(input.keys), 0);
        for (int key : keys) input.keys[key] = 1;
    }
};

class Engine2Fixture : public ::testing::Test {
protected:
    static constexpr const char* kSceneFile = "scene_fangor.xml";

    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        UVQ::InstallBufferFactories();
        os_ = QXC::Testing::RecordingOS::Install();
        descriptor_.SetTestName("dx_fangor").SetEngine("Engine2").SetSceneFile(kSceneFile).SetTextureType("DXT1");
        descriptor_.SetWindowWidth(640).SetWindowHeight(360).SetPlayTime(10000).SetColorBpp(24).SetDepthBpp(24);
    }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    void write(const std::string& relative, const std::string& bytes) const { folder_.Write(relative, bytes); }
    void writeTrack(const std::string& name, const QXC::Vector4& value) const {
        QXC::Testing::WriteTrackFile(folder_.Path() / "animations" / name,
                                     QXC::Testing::TrackTree::Leaf({.type = 0, .first = value}));
    }
    // A scene of version 2 that loads: settings with its own play time, the camera index track
    // and a camera 0 track, nothing else.
    void writeLoadableScene() const {
        write(kSceneFile, "<ORQ_SCENE_SETTINGS><play_time>3000</play_time></ORQ_SCENE_SETTINGS>");
        writeTrack("xCam_control_active_index_track", QXC::Vector4(0, 0, 0, 1));
        writeTrack("cam0_position_track", QXC::Vector4(0, 1, 5, 1));
    }

    // An engine over a stand-in scene, not yet initialised.
    std::unique_ptr<ProbeEngine2> standIn() {
        auto scene = std::make_unique<StandInScene>();
        standIn_ = scene.get();
        return std::make_unique<ProbeEngine2>(&setup_, std::move(scene));
    }
    // An engine over a stand-in scene loaded from writeLoadableScene().
    std::unique_ptr<ProbeEngine2> loadedStandIn() {
        writeLoadableScene();
        std::unique_ptr<ProbeEngine2> engine = standIn();
        EXPECT_EQ(engine->Initialize(), QXC::QXC_OK);
        return engine;
    }

    dx11testing::ReferenceHost host_{D3D_FEATURE_LEVEL_11_1, 640, 360};
    QXC::Testing::DataFolder folder_;
    QXC::Testing::RecordingOS* os_ = nullptr;
    ORQ::TestDescriptor descriptor_;
    ORQ::GlobalsSetup setup_{&host_.context(), &descriptor_, "dx_fangor"};
    StandInScene* standIn_ = nullptr;
};

} // namespace engine2testing

#pragma once
// The scene test objects over the recording back end, with a scripted scene in place of the
// newest scene: the scene notes its calls, moves the hand-stepped clock by a set time per frame
// and notes the free camera and its own animation time each frame; input events arrive at the
// frames a test names.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "hexrt/json.h"
#include "ngl/ngl_backend.h"
#include "ngl/testing/recording_backend.h"
#include "testbase/screen_manager.h"
#include "testbase/testing/fake_host.h"
#include "testbase/testing/test_platform.h"
#include "scene5/testing/test_scene.h"
#include "testfw/InputSource.h"
#include "testfw/descriptor.h"
#include "testfw/result.h"
#include "vtrl5/scene_test_base.h"
#include "vtrl5/vantrel_community.h"
#include "vtrl5/vtrl5.h"

namespace vtrl_tests {

// What the scripted scene saw in one Render.
struct FrameNote {
    uint32_t sceneTimeMs = 0;
    QXC::Vector3 eye;
    float yawDegrees = 0.0f;
    float pitchDegrees = 0.0f;
    // The texture the scene was handed to render into, and the one the screen manager takes the
    // frame from.
    uint32_t renderTarget = 0;
    uint32_t managerTarget = 0;
};

struct SceneNotes {
    std::vector<std::string> events;
    std::vector<FrameNote> frames;
    // Whether the test's components and the graphics layer's context still existed when the
    // scene was deleted; empty while it lives.
    std::vector<std::pair<bool, bool>> deletedWith;
    // The host context's calls, with "~scene" where the scene was deleted.
    std::vector<std::string> hostEvents;
};

class ScriptedScene : public VTRL::Testing::TestScene {
public:
    ScriptedScene(SceneNotes& notes, ORQ::TestBaseGFX& owner) : notes_(notes), owner_(owner) {
        freeCameraOn = true;
        UpdateFreeCamera();
    }
    ~ScriptedScene() override {
        notes_.hostEvents.push_back("~scene");
        notes_.events = events;
        notes_.deletedWith.emplace_back(owner_.GetComponent("TimeComponent") != nullptr,
                                        ngl::CurrentInstance() != nullptr);
    }

    QXC::QXC_Status Init() override {
        if (onInit) {
            onInit();
        }
        return TestScene::Init();
    }

    void Render() override {
        TestScene::Render();
        FrameNote note;
        note.sceneTimeMs = animationTimeMs;
        note.eye = freeCameraEye;
        note.yawDegrees = std::atan2(freeCameraYaw.m[8], freeCameraYaw.m[0]) * 180.0f / static_cast<float>(M_PI);
        note.pitchDegrees = std::atan2(freeCameraPitch.m[9], freeCameraPitch.m[10]) * 180.0f / static_cast<float>(M_PI);
        note.renderTarget = m_current_render_target;
        if (auto* manager = dynamic_cast<ORQ::ScreenManagerComponent*>(
                owner_.GetComponent(ORQ::ScreenManagerComponent::kName))) {
            note.managerTarget = manager->GetRenderTargets().at(manager->GetRenderTarget());
        }
        notes_.frames.push_back(note);
        const auto pause = pausesMs.find(owner_.GetFrameCount());
        orq_testing::TestPlatform::AdvanceMs(frameMs + (pause == pausesMs.end() ? 0.0 : pause->second));
    }

    std::function<void()> onInit;
    double frameMs = 100.0;
    // Extra clock time in the frame of that frame count.
    std::map<uint32_t, double> pausesMs;

private:
    SceneNotes& notes_;
    ORQ::TestBaseGFX& owner_;
};

// A scene test whose scene is scripted and whose platform object forwards to the fixture's.
template <typename Test>
class Scripted : public Test {
public:
    Scripted(orq_testing::TestPlatform& platform, SceneNotes& notes) : notes_(notes) {
        this->createPlatform_ = [&platform] { return new orq_testing::ForwardingPlatform(platform); };
    }

    std::unique_ptr<VTRL::SceneBase> NewScene() override {
        auto scene = std::make_unique<ScriptedScene>(notes_, *this);
        if (prepareScene) {
            prepareScene(*scene);
        }
        return scene;
    }

    ScriptedScene* Scene() { return static_cast<ScriptedScene*>(this->GetScene()); }

    std::function<void(ScriptedScene&)> prepareScene;

private:
    SceneNotes& notes_;
};

// Events handed out in the frame whose frame count they name (frame 0 is the first frame).
class FrameInput : public tfw::InputSource {
public:
    explicit FrameInput(const ORQ::TestBaseGFX& test) : test_(test) {}

    void At(uint32_t frame, int32_t type, int32_t a, int32_t b) { events_[frame].push_back({type, a, b}); }
    void Key(uint32_t frame, int key, bool down) { At(frame, tfw::InputEvent::KEY, key, down ? 1 : 0); }
    // The key goes down in the first frame and up in the last.
    void Hold(int key, uint32_t first, uint32_t last) {
        Key(first, key, true);
        Key(last, key, false);
    }

    bool hasEvents() override {
        const auto frame = events_.find(test_.GetFrameCount());
        return frame != events_.end() && !frame->second.empty();
    }
    void pollEvent(tfw::InputEvent& event) override {
        std::vector<tfw::InputEvent>& pending = events_[test_.GetFrameCount()];
        event = pending.front();
        pending.erase(pending.begin());
    }

private:
    const ORQ::TestBaseGFX& test_;
    std::map<uint32_t, std::vector<tfw::InputEvent>> events_;
};

// A description of a 64 × 32 run of 10 frames at a fixed step of 100 ms, with temporary read and
// write folders.
class SceneTestFixture : public ::testing::Test {
public:
    SceneTestFixture() {
        folder = std::filesystem::temp_directory_path() /
                 ("vtrl_scene_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder / "read");
        std::filesystem::create_directories(folder / "write");

        descriptor.test_id = "gl_5_test";
        descriptor.factory_method = "gl_5";
        descriptor.env.width = 64;
        descriptor.env.height = 32;
        descriptor.env.read_path = (folder / "read").string() + "/";
        descriptor.env.write_path = (folder / "write").string() + "/";
        descriptor.raw_config = hexrt::JsonValue::object();
        descriptor.raw_config["engine"] = "scene5";
        descriptor.raw_config["scenefile"] = "scene.xml";
        descriptor.raw_config["color_bpp"] = 24;
        descriptor.raw_config["depth_bpp"] = 24;
        descriptor.raw_config["stencil_bpp"] = 8;
        descriptor.raw_config["texture_type"] = "888";
        descriptor.raw_config["play_time"] = 100000;
        descriptor.raw_config["frame_step_time"] = 100;
        descriptor.raw_config["max_rendered_frames"] = 10;
    }
    ~SceneTestFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A new test of the class on the fixture's host with the description as it stands.
    template <typename Test>
    std::unique_ptr<Scripted<Test>> Make() {
        auto test = std::make_unique<Scripted<Test>>(platform, notes);
        test->setContext(&host);
        test->setConfig(descriptor.toJSONString(false));
        return test;
    }

    tfw::ResultGroup Group(tfw::TestBase& test) const {
        tfw::ResultGroup group;
        EXPECT_TRUE(group.fromJSONString(test.result())) << test.result();
        return group;
    }

    SceneNotes notes;
    orq_testing::TestPlatform platform;
    ngl::testing::RecordingBackend recorder;
    orq_testing::FakeHostContext host{GraphicsContext::CONTEXT_GL, &notes.hostEvents};
    std::filesystem::path folder;
    tfw::Descriptor descriptor;
};

} // namespace vtrl_tests

// Test support: a run of the test scene (scene_frames.h) on a software driver: OpenGL 4.5 with
// debug output on llvmpipe in a test window, or Vulkan with the validation layer on lavapipe in an
// X11 window, both logging to CaptureGraphicsLog. Needs an X server (xvfb-run).
//
//   VTRL::Testing::FrameRun<> run(api, 320, 180);     // files, context, the scene processed
//   if (!run.Created())
//       return;
//   VTRL::Scene5Pipeline& scene = run.Scene();
//   ... render switches, then scene.Init() ...
//   run.Frame();
//   ::Finish();
//   ... read back ...
//   run.Close();                                      // or when it goes
//   EXPECT_EQ(VTRL::Testing::GraphicsProblems(), std::vector<std::string>{});
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "ngl/ngl.h"
#include "qxc/status.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene5_pipeline.h"
#include "scene5/testing/scene_frames.h"

class GraphicsContext;

namespace VTRL::Testing {

class FrameContext
{
public:
    // Registers the API's back end, opens the window of the size and creates the context with
    // that size as the system size (its colour buffer readable when asked, as the harness makes it
    // for screenshots); a failure is the test's (the run is left without context).
    FrameContext(NGL_api api, int32_t width, int32_t height, bool readable_system_buffer = false);
    ~FrameContext();
    FrameContext(const FrameContext&) = delete;
    FrameContext& operator=(const FrameContext&) = delete;

    bool Created() const { return m_created; }
    // As the harness does: the cameras' projections and planes follow the back end's depth range,
    // until Close.
    void FollowDepthRange();
    // Destroys the shader factory, the context and the window; the depth range back to -1 to 1.
    // Safe to call again.
    void Close();

private:
    std::unique_ptr<::GraphicsContext> m_host;
    bool m_created = false;
    bool m_follows_depth_range = false;
};

// The depth range the cameras' projections and planes assume during a run.
enum class RunDepthRange
{
    kMinusOneToOne,
    // As the harness sets it: the back end's.
    kBackEnd,
};

// The files, the context and the scene of one run, made in that order and gone in the reverse.
// The scene (Scene5Pipeline or a test's subclass of it) has processed the test scene.
template <typename SceneType = Scene5Pipeline>
class FrameRun
{
public:
    FrameRun(NGL_api api, int32_t width, int32_t height, RunDepthRange depth_range = RunDepthRange::kMinusOneToOne)
        : m_context(api, width, height)
    {
        if (!m_context.Created())
            return;
        if (depth_range == RunDepthRange::kBackEnd)
            m_context.FollowDepthRange();
        m_scene = std::make_unique<SceneType>();
        m_frames.emplace(*m_scene, width, height);
        EXPECT_EQ(m_frames->Process(), QXC::QXC_OK);
    }
    ~FrameRun() { Close(); }
    FrameRun(const FrameRun&) = delete;
    FrameRun& operator=(const FrameRun&) = delete;

    // Whether the context was created and the scene made; false once the scene is destroyed.
    bool Created() const { return m_scene != nullptr; }
    SceneType& Scene() { return *m_scene; }
    // One frame of the harness's loop (TestSceneFrames::Frame).
    void Frame(uint32_t step_ms = 40) { m_frames->Frame(step_ms); }
    QXC::Testing::RecordingOS& Log() const { return m_files.Log(); }
    // Destroys the scene; the context stays for what the test made on it.
    void DestroyScene()
    {
        m_frames.reset();
        m_scene.reset();
    }
    // Destroys the scene, then closes the context; safe to call again.
    void Close()
    {
        DestroyScene();
        m_context.Close();
    }

private:
    SceneFiles m_files;
    FrameContext m_context;
    std::unique_ptr<SceneType> m_scene;
    std::optional<TestSceneFrames> m_frames;
};

}  // namespace VTRL::Testing

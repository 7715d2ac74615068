// Test support: calls a scene the way the scene test harness does, over the recording back end,
// with a recording platform log and a temporary data folder (also the write path) that the test
// fills before loading. Later scene tests assert on its call traces.
//
//   VTRL::Testing::SceneDriver driver([] { return std::make_unique<VTRL::Testing::TestScene>(); });
//   driver.Data().Write("actors.txt", "...");
//   ASSERT_EQ(driver.Load(), QXC::QXC_OK);        // creation, settings and Init, warm-up
//   driver.Backend().ClearCalls();
//   driver.Frame(40);                              // ids, Animate, Render, end and submit
//   EXPECT_EQ(driver.Backend().CallTexts().back(), "SubmitCommandBuffer(5)");
//
// Each step needs the ones before it; a step without its scene throws std::logic_error.
// One driver at a time, on the test's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/status.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/scene_base.h"

namespace VTRL::Testing {

// The test's surface and the settings the harness hands a scene, with the harness's defaults.
struct HarnessSettings
{
    int32_t surface_width = 1920;
    int32_t surface_height = 1080;
    bool force_highp = false;
    int32_t single_frame = -1;
    std::string wg_sizes;
    bool gi_use_texture_sh_atlas = false;
    int32_t adaptation_mode = 0;
    bool hdr_save_luminance_values = false;
    std::vector<int32_t> particle_save_frames;
    std::string texture_format = "888";
    // The screen manager's render targets and the one current in every frame.
    std::vector<uint32_t> render_targets{0};
    uint32_t current_render_target = 0;
    // The scene's settings file, relative to the data folder.
    std::string scene_file = "scene.xml";
    float play_speed = 1.0f;
    // The API the recording back end reports and the context is created for.
    NGL_api api = NGL_OPENGL;
};

class SceneDriver
{
public:
    using SceneFactory = std::function<std::unique_ptr<SceneBase>()>;

    SceneDriver(SceneFactory create_scene, HarnessSettings settings = {});
    // Destroys the scene, then the graphics context and the platform log; removes the folder.
    ~SceneDriver();
    SceneDriver(const SceneDriver&) = delete;
    SceneDriver& operator=(const SceneDriver&) = delete;

    // Step 1: creates the scene, asks its command-buffer configuration and hands it the ids
    // 0 .. count - 1. A 0 in either number is logged as "Illegal command buffer configuration:
    // %d x %d" and gives QXC_UNKNOWNERROR.
    QXC::QXC_Status CreateScene();
    // Step 2: viewport (landscape, the larger side first) and portrait flag of the surface,
    // force-highp, the setting fields, texture type, render targets; "Loading scene: %s" and
    // Process (a failure is returned as it stands); "Init scene..." and Init's status.
    QXC::QXC_Status InitScene();
    // Step 3: the warm-up between the warming-up flags; then the animation time is 0.
    QXC::QXC_Status WarmUp();
    // Steps 1 to 3; the first failure ends them.
    QXC::QXC_Status Load();
    // Step 4, one frame: each id becomes (id + count) mod (count x sets) and goes to the scene;
    // the animation time moves by elapsed x play speed (never below 0); Animate; the current
    // render target; Render; then the last command buffer is ended and submitted.
    void Frame(int32_t elapsed_ms);
    // Step 5: 'U' toggles the free camera, 'H' flips force-highp; other keys do nothing.
    void PressKey(char key);
    // Step 6: destroys the scene through its virtual destructor; safe to call again.
    void DestroyScene();

    // Null before CreateScene and after DestroyScene.
    SceneBase* Scene() const { return m_scene.get(); }
    const std::vector<uint32_t>& CommandBuffers() const { return m_command_buffers; }
    int32_t AnimationTimeMs() const { return m_animation_time_ms; }
    HarnessSettings& Settings() { return m_settings; }
    ngl::testing::RecordingBackend& Backend() { return *m_backend; }
    QXC::Testing::RecordingOS& Log() { return *m_os; }
    const QXC::Testing::DataFolder& Data() const { return m_data; }

    // What key 'U' does; by default it flips the scene reader's free-camera flag. A scene with a
    // switch of its own sets this to call it.
    std::function<void(SceneBase&)> toggle_free_camera;

private:
    SceneBase& RequireScene(const char* step) const;

    SceneFactory m_create_scene;
    HarnessSettings m_settings;
    QXC::Testing::DataFolder m_data;
    QXC::Testing::RecordingOS* m_os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> m_backend;
    std::unique_ptr<SceneBase> m_scene;
    std::vector<uint32_t> m_command_buffers;
    uint32_t m_buffers_per_frame = 0;
    uint32_t m_frames_in_rotation = 0;
    int32_t m_animation_time_ms = 0;
};

}  // namespace VTRL::Testing

/*
 * Takes a scene through creation, initialisation, warm-up and frames on a recording back end. Load
 * runs the first three steps in order and returns the first status that is not OK; Frame may then
 * be called repeatedly. The driver keeps the command buffer ids and the animation time between
 * frames and hands both to the scene before it animates and renders. Steps called without a scene
 * throw.
 */
#include "scene5/testing/scene_driver.h"

#include <algorithm>
#include <stdexcept>

#include "ngl/ngl_table.h"
#include "qxc/file.h"
#include "qxc/os.h"

namespace VTRL::Testing {

namespace {

// Capability handed to the scene reader: the harness gives every device the full joint limit.
constexpr uint32_t kFullCapability = 0xFFFFFFFFu;

}  // namespace

SceneDriver::SceneDriver(SceneFactory create_scene, HarnessSettings settings)
    : toggle_free_camera([](SceneBase& scene) { scene.freeCameraOn = !scene.freeCameraOn; }),
      m_create_scene(std::move(create_scene)),
      m_settings(std::move(settings))
{
    // Installed before the back end and the context, so messages from their creation are recorded
    // as well.
    m_os = QXC::Testing::RecordingOS::Install();
    QXC::File::SetWritePath(m_data.Path().string());
    ngl::testing::RecordingSettings recording;
    recording.api = static_cast<int32_t>(m_settings.api);
    m_backend = std::make_unique<ngl::testing::RecordingBackend>(recording);
    NGL_context_descriptor context;
    context.m_api = m_settings.api;
    if (!::CreateContext(context))
        throw std::runtime_error("the recording back end did not create a context");
}

SceneDriver::~SceneDriver()
{
    // The scene goes first, while the back end and the log that its destructor may use still
    // exist.
    DestroyScene();
    m_backend.reset();
    QXC::OS::Release(&QXC::g_os);
}

// A missing scene is an error in the test's call order, so it throws instead of returning a
// status; Frame, for example, reports "Frame needs a created scene".
SceneBase& SceneDriver::RequireScene(const char* step) const
{
    if (!m_scene)
        throw std::logic_error(std::string(step) + " needs a created scene");
    return *m_scene;
}

QXC::QXC_Status SceneDriver::CreateScene()
{
    m_scene = m_create_scene();
    SceneBase& scene = RequireScene("CreateScene");
    scene.GetCommandBufferConfiguration(m_buffers_per_frame, m_frames_in_rotation);
    // Frame uses the product of these two counts as a modulus, so a zero in either would mean
    // division by zero there.
    if (m_buffers_per_frame == 0 || m_frames_in_rotation == 0) {
        m_os->Log("Illegal command buffer configuration: %d x %d", m_buffers_per_frame, m_frames_in_rotation);
        return QXC::QXC_UNKNOWNERROR;
    }
    m_command_buffers.clear();
    for (uint32_t id = 0; id < m_buffers_per_frame; ++id)
        m_command_buffers.push_back(id);
    scene.SetCommandBuffers(m_command_buffers);
    return QXC::QXC_OK;
}

QXC::QXC_Status SceneDriver::InitScene()
{
    SceneBase& scene = RequireScene("InitScene");
    const int32_t width = m_settings.surface_width;
    const int32_t height = m_settings.surface_height;
    // The viewport is passed in landscape form with a separate portrait flag: a 720 x 1280 surface
    // gives 1280 x 720 and true. A square surface counts as landscape.
    scene.SetViewportSize(0, 0, std::max(width, height), std::min(width, height));
    scene.SetPortraitMode(height > width);
    scene.SetForceHighp(m_settings.force_highp);
    scene.m_single_frame = m_settings.single_frame;
    scene.m_wg_sizes = m_settings.wg_sizes;
    scene.m_gi_use_texture_sh_atlas = m_settings.gi_use_texture_sh_atlas;
    scene.m_adaptation_mode = m_settings.adaptation_mode;
    scene.m_hdr_save_luminance_values = m_settings.hdr_save_luminance_values;
    // Appends to the list, so frames the scene already holds are kept.
    scene.m_particle_save_frames.insert(scene.m_particle_save_frames.end(), m_settings.particle_save_frames.begin(),
                                        m_settings.particle_save_frames.end());
    scene.SetTextureType(m_settings.texture_format);
    scene.m_render_targets = m_settings.render_targets;

    m_os->Log("Loading scene: %s", m_settings.scene_file.c_str());
    // The settings above must be in place by now, because both Process and Init run with them.
    if (const QXC::QXC_Status status = scene.Process(kFullCapability, m_settings.scene_file); status != QXC::QXC_OK)
        return status;
    m_os->Log("Init scene...");
    return scene.Init();
}

QXC::QXC_Status SceneDriver::WarmUp()
{
    SceneBase& scene = RequireScene("WarmUp");
    scene.SetWarmingUp(true);
    const QXC::QXC_Status status = scene.WarmUp();
    // Cleared before the status is returned, so a failed warm-up does not leave the scene in
    // warm-up mode. Both clocks then go back to zero, and the first Frame counts from there.
    scene.SetWarmingUp(false);
    m_animation_time_ms = 0;
    scene.animationTimeMs = 0;
    return status;
}

QXC::QXC_Status SceneDriver::Load()
{
    if (const QXC::QXC_Status status = CreateScene(); status != QXC::QXC_OK)
        return status;
    if (const QXC::QXC_Status status = InitScene(); status != QXC::QXC_OK)
        return status;
    return WarmUp();
}

void SceneDriver::Frame(int32_t elapsed_ms)
{
    SceneBase& scene = RequireScene("Frame");
    const uint32_t total = m_buffers_per_frame * m_frames_in_rotation;
    // Moves on to the next set of ids and wraps around. With 2 buffers and 3 frames the sets run
    // {0,1}, {2,3}, {4,5}, {0,1}. The step comes before rendering, so the first Frame already uses
    // the second set.
    for (uint32_t& id : m_command_buffers)
        id = (id + m_buffers_per_frame) % total;
    scene.SetCommandBuffers(m_command_buffers);

    // The scaled step is cut to whole milliseconds each frame: 5 ms at speed 0.5 adds 2, and the
    // lost half is not carried over. The sum is made in 64 bits and then clamped, so long runs
    // stop at INT32_MAX instead of overflowing and negative steps stop at 0.
    const int64_t advanced =
        int64_t{m_animation_time_ms} + static_cast<int64_t>(static_cast<float>(elapsed_ms) * m_settings.play_speed);
    m_animation_time_ms = static_cast<int32_t>(std::clamp<int64_t>(advanced, 0, INT32_MAX));
    scene.animationTimeMs = static_cast<uint32_t>(m_animation_time_ms);
    scene.Animate();

    scene.m_current_render_target = m_settings.current_render_target;
    scene.Render();
    const uint32_t last = scene.GetLastCommandBuffer();
    ::EndCommandBuffer(last);
    ::SubmitCommandBuffer(last);
}

// Only capital U and H have an effect; other keys are ignored, though a scene is needed even for
// them.
void SceneDriver::PressKey(char key)
{
    SceneBase& scene = RequireScene("PressKey");
    if (key == 'U')
        toggle_free_camera(scene);
    else if (key == 'H')
        scene.SetForceHighp(!scene.IsForceHighp());
}

// Can be called repeatedly. Until CreateScene runs again, the other steps throw.
void SceneDriver::DestroyScene()
{
    m_scene.reset();
}

}  // namespace VTRL::Testing

// The scene object that the scene test harness drives: the scene reader of the asset core plus
// the viewport, the camera and actor animation of every frame, the camera-cut track, the
// environment, the warm-up helper, the render-task scheduler, the pipeline-statistics record and
// the test settings handed to the scene. Concrete scenes implement the abstract operations.
//
// The harness calls, in order: GetCommandBufferConfiguration and SetCommandBuffers; the viewport,
// portrait and force-highp setters and the setting fields; Process; Init; SetWarmingUp(true),
// WarmUp, SetWarmingUp(false); then per frame SetCommandBuffers, Animate, Render, and ends and
// submits GetLastCommandBuffer. Before Init, Render does nothing and Animate leaves out the
// camera-cut track and the environment.
// Everything runs on the test's thread, the one that owns the graphics context.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_statistics.h"
#include "qxc/node.h"
#include "qxc/scene_handler.h"
#include "qxc/status.h"

namespace QXC {
class Camera;
}

namespace VTRL {

class CcTrack;
class Environment;
class Scheduler;
class WarmupHelper;

class SceneBase : public QXC::SceneHandler
{
public:
    // Animation contexts: the previous frame is taken as this many milliseconds earlier.
    static constexpr float kPreviousFrameMs = 5.0f;
    static constexpr float kFreeCameraFocusDistance = 10.0f;
    // Clip planes Animate gives the active camera last.
    static constexpr float kNearPlane = 0.1f;
    static constexpr float kFarPlane = 2048.0f;

    // Stores the scene version, resets the process-wide frustum-culler count and creates the two
    // animation contexts and the animated camera (owned by this object).
    explicit SceneBase(int32_t scene_version);
    // Deletes the animation contexts, the scheduler, the camera-cut track, the environment, the
    // warm-up helper and the animated camera, in that order, then the scene reader's part.
    ~SceneBase() override;

    // The asset core's slots this class fixes.
    void Animate() override;
    QXC::QXC_Status ApplyTierSettings() override { return QXC::QXC_OK; }
    void Reserved6() override {}

    // Logs the viewport, updates the cameras, then creates the scheduler, the camera-cut track
    // ("animations/cc_track"; a missing one leaves one shot), the environment (its default file;
    // a missing or broken one leaves the defaults) and the warm-up helper. Always 0 here; a
    // concrete scene calls it first from its own Init and sets the initialised flag at its end.
    virtual QXC::QXC_Status Init();
    virtual void ReloadShaders() = 0;
    // Runs the scheduler's tasks.
    virtual void Render();
    // Render, then ends and submits the id GetLastCommandBuffer gives.
    virtual void RenderAndSubmit();
    virtual void SetPortraitMode(bool portrait);
    // Logs "Set viewport size: %dx%d-%dx%d" (x, y, x + width, y + height) and "Portrait mode: %d"
    // with the flag as it stands, then stores the four values.
    virtual void SetViewportSize(int32_t x, int32_t y, int32_t width, int32_t height);
    // SetViewportSize, then UpdateCameras with the width and height.
    virtual void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
    // How many command buffers one frame uses and over how many frames they rotate.
    virtual void GetCommandBufferConfiguration(uint32_t& count, uint32_t& sets) = 0;
    // This frame's ids, `count` of them; called once before Init and before every frame.
    virtual void SetCommandBuffers(const std::vector<uint32_t>& ids) = 0;
    // The frame's last command buffer, which Render leaves begun for the harness.
    virtual uint32_t GetLastCommandBuffer() = 0;
    virtual QXC::QXC_Status WarmUp() { return QXC::QXC_OK; }
    // UpdateCamera on the free camera, then on the animated camera.
    virtual void UpdateCameras(int32_t width, int32_t height);
    // Perspective with the camera's own field of view, near and far at the size, then Update.
    // Nothing for a null camera.
    virtual void UpdateCamera(QXC::Camera* camera, int32_t width, int32_t height);
    // The scene's render-task list, owned by this object from Init on.
    virtual std::unique_ptr<Scheduler> CreateScheduler() = 0;

    bool IsForceHighp() const { return m_force_highp; }
    // Stores the flag; in an initialised scene every call reloads the shaders once, even when
    // the value does not change.
    void SetForceHighp(bool force_highp);
    bool IsInitialized() const { return m_is_initialized; }
    void SetInitialized(bool initialized) { m_is_initialized = initialized; }
    bool IsWarmingUp() const { return m_is_warming_up; }
    void SetWarmingUp(bool warming_up) { m_is_warming_up = warming_up; }
    // Null before Init.
    CcTrack* GetCcTrack() const { return m_cc_track.get(); }
    Environment* GetEnvironment() const { return m_environment.get(); }
    WarmupHelper* GetWarmupHelper() const { return m_warmup_helper.get(); }
    Scheduler* GetScheduler() const { return m_scheduler.get(); }
    const QXC::NodeAnimateState& GetAnimationContext() const { return *m_anim_ctx; }
    const QXC::NodeAnimateState& GetPreviousAnimationContext() const { return *m_prev_anim_ctx; }

    // Texture id of the frame's final image, written by the harness before every Render
    // (0 = the back buffer).
    uint32_t m_current_render_target = 0;
    // The screen manager's render targets, copied in by the harness before Init.
    std::vector<uint32_t> m_render_targets{0};
    // Test setting "wg_sizes", handed to the warm-up helper in Init.
    std::string m_wg_sizes;
    // Frames of the test setting "particle_save_frames", appended by the harness.
    std::vector<int32_t> m_particle_save_frames;
    bool m_gi_use_texture_sh_atlas = false;
    int32_t m_adaptation_mode = 0;
    bool m_hdr_save_luminance_values = false;
    // Handed to the graphics layer's BeginStatistic; exposed to the harness.
    NGL_statistics m_pipeline_statistics;
    // Test setting "single_frame"; -1 = off.
    int32_t m_single_frame = -1;
    bool m_animate_cameras = true;
    bool m_animate_actors = true;
    // The viewport's origin and the portrait flag; its size is the scene reader's viewport size.
    int32_t m_viewport_x = 0;
    int32_t m_viewport_y = 0;
    bool m_portrait_mode = false;

protected:
    // The free camera looks from its eye at its target and becomes active (focus 10), or the
    // animated camera follows the camera tracks at the current time and the previous-frame
    // view-projection comes from the tracks 5 ms earlier; then the active camera takes the
    // reader's near and far.
    void AnimateCameras();
    // Per actor with a root: the track's LOD (material selection), both animation passes, the
    // box, the skins, then each scene light's update and its shaft's shot.
    void AnimateActors();

    bool m_is_initialized = false;
    bool m_is_warming_up = false;
    bool m_force_highp = false;

private:
    // Time of the camera pose for a context: a context before the start is taken at 0.
    static uint32_t CameraTimeMs(const QXC::NodeAnimateState& context);

    std::unique_ptr<WarmupHelper> m_warmup_helper;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<CcTrack> m_cc_track;
    std::unique_ptr<Environment> m_environment;
    std::unique_ptr<QXC::NodeAnimateState> m_anim_ctx;
    std::unique_ptr<QXC::NodeAnimateState> m_prev_anim_ctx;
};

}  // namespace VTRL

/*
 * Sets up and tears down the scene's shared helpers and passes viewport changes on to the cameras.
 * The viewport size and the setting fields must be in place before Init, which reads them once to
 * build the helpers. Render then only runs the scheduler that Init obtained from the concrete
 * scene.
 */
#include "scene5/scene_base.h"

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "qxc/io_exception.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/frustum_cull_count.h"
#include "scene5/scene_log.h"
#include "scene5/scheduler.h"
#include "scene5/warmup_helper.h"

namespace VTRL {

SceneBase::SceneBase(int32_t scene_version)
    : m_anim_ctx(std::make_unique<QXC::NodeAnimateState>()),
      m_prev_anim_ctx(std::make_unique<QXC::NodeAnimateState>())
{
    sceneVersion = scene_version;
    FrustumCullCount::Reset();
    animationCamera = new QXC::Camera;
}

SceneBase::~SceneBase()
{
    // Explicit resets fix the order of destruction, whatever order the members are declared in.
    m_anim_ctx.reset();
    m_prev_anim_ctx.reset();
    m_scheduler.reset();
    m_cc_track.reset();
    m_environment.reset();
    m_warmup_helper.reset();
    // Moves the active pointer off the camera about to be deleted, so the base class's destructor
    // never sees a dangling one.
    if (activeCamera == animationCamera)
        activeCamera = freeCamera;
    delete animationCamera;
    animationCamera = nullptr;
}

QXC::QXC_Status SceneBase::Init()
{
    SceneLog("Set viewport: %dx%d,%dx%d", m_viewport_x, m_viewport_y, viewportWidth, viewportHeight);
    UpdateCameras(viewportWidth, viewportHeight);

    // Runs the concrete scene's code before the track, environment and warm-up helper are made; on
    // a first Init their getters still return null there.
    m_scheduler = CreateScheduler();

    m_cc_track = std::make_unique<CcTrack>();
    m_cc_track->Load(playTime);

    // The environment is sized by the track's shot count, so the track has to be loaded first.
    m_environment = std::make_unique<Environment>(static_cast<int32_t>(m_cc_track->GetShotCount()));
    try {
        m_environment->LoadParameters(std::string());
    } catch (const QXC::IOException&) {
        // The loader has logged the file; the defaults stay.
    }

    m_warmup_helper = std::make_unique<WarmupHelper>();
    m_warmup_helper->ParseOverrides(m_wg_sizes);
    return QXC::QXC_OK;
}

void SceneBase::Render()
{
    if (m_scheduler)
        m_scheduler->Execute();
}

void SceneBase::RenderAndSubmit()
{
    Render();
    // Asked for after Render, so the id belongs to the frame just recorded.
    const uint32_t command_buffer = GetLastCommandBuffer();
    ::EndCommandBuffer(command_buffer);
    ::SubmitCommandBuffer(command_buffer);
}

void SceneBase::SetPortraitMode(bool portrait)
{
    m_portrait_mode = portrait;
}

void SceneBase::SetViewportSize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A 100x50 viewport at (10, 20) is logged as 10x20-110x70.
    SceneLog("Set viewport size: %dx%d-%dx%d", x, y, x + width, y + height);
    SceneLog("Portrait mode: %d", m_portrait_mode ? 1 : 0);
    m_viewport_x = x;
    m_viewport_y = y;
    viewportWidth = width;
    viewportHeight = height;
}

void SceneBase::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetViewportSize(x, y, width, height);
    UpdateCameras(width, height);
}

void SceneBase::UpdateCameras(int32_t width, int32_t height)
{
    UpdateCamera(freeCamera, width, height);
    UpdateCamera(animationCamera, width, height);
}

void SceneBase::UpdateCamera(QXC::Camera* camera, int32_t width, int32_t height)
{
    if (!camera)
        return;
    // The sizes are cast to unsigned, so a negative one would turn into a huge value.
    camera->Perspective(camera->fov, static_cast<unsigned>(width), static_cast<unsigned>(height), camera->nearZ,
                        camera->farZ);
    camera->Update();
}

void SceneBase::SetForceHighp(bool force_highp)
{
    // Stored before the reload, so that ReloadShaders sees the new value.
    m_force_highp = force_highp;
    if (m_is_initialized)
        ReloadShaders();
}

}  // namespace VTRL

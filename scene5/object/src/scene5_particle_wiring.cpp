// Scene5's particle system: set up at Init step 11 with switch 19, advanced by Animate, drawn
// into the half-resolution transparency job and registered again after a shader reload.
#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "scene5/particle_system.h"
#include "scene5/scene5.h"
#include "scene5/shader_reload.h"

namespace VTRL {

namespace {

constexpr uint32_t kAllChannels = 15;

}  // namespace

void Scene5::InitParticleSystems()
{
    if (IsRenderSwitchOn(RenderSwitches::kParticleSystems))
        InitParticleSystem(*m_particle_system, *this);
}

void Scene5::UpdateParticleSystems()
{
    // A system that Init left out (switch 19 off then) has nothing set up to advance.
    if (IsRenderSwitchOn(RenderSwitches::kParticleSystems) && m_particle_system->GetScene())
        m_particle_system->Update(static_cast<int32_t>(animationTimeMs), m_particle_save_frames);
}

void Scene5::RenderParticles(uint32_t job)
{
    if (IsRenderSwitchOff(RenderSwitches::kParticleSystems) || !m_view_camera || !m_particle_system->GetScene())
        return;
    m_particle_system->Render(job, m_targets.depth_half_texture, *m_view_camera);
}

void Scene5::AddParticleReloadSteps(ShaderReloadSteps& steps)
{
    if (!m_particle_system->GetScene())
        return;
    steps.shader_registrations.push_back(
        [this](ShaderFactory& factory) { m_particle_system->RegisterShaders(factory); });
}

void Scene5::DrawParticleSystemsForWarmUp(uint32_t command_buffer)
{
    // The job that renders into the transparency blur's input, "half_res_transp".
    const QXC::Camera* camera = m_view_camera ? m_view_camera : activeCamera;
    if (!m_jobs.transp_render || !camera || !m_particle_system->GetScene())
        return;
    const uint32_t job = *m_jobs.transp_render;
    ::BlendState(job, 0, NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA, kAllChannels);
    ::Begin(job, command_buffer);
    m_particle_system->WarmUp(job, m_targets.depth_half_texture, *camera);
    ::End(job);
}

void Scene5::PrepareSingleFrameParticles()
{
    if (m_particle_system->GetScene())
        m_particle_system->RestoreState(m_single_frame);
}

}  // namespace VTRL

// Scene5's frame stages and post effects, handed to the stage objects: the G-buffer, the
// lighting, the transparency and the post chain. The half-resolution transparency job is wired
// here, where the light shafts and particles that draw into it are reached.
#include "gbuffer_stage.h"
#include "lighting_stage.h"
#include "ngl/ngl_table.h"
#include "post_chain.h"
#include "scene5/scene5.h"
#include "scene5/shader_reload.h"
#include "transparency_stage.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

// The draw belongs to the G-buffer stage, but the velocity parameters come from the post chain.
// Both stages must therefore exist before a mesh list is drawn, even one without motion blur.
void Scene5::RenderMeshList(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                            int32_t shader_override)
{
    m_gbuffer_stage->RenderMeshList(job, camera, meshes, shader_override, m_post_chain->GetVelocityParams());
}

void Scene5::RenderIrradianceVolumes(uint32_t job)
{
    m_lighting_stage->RenderIrradianceVolumes(job);
}

void Scene5::NormalizeIndirectLighting(uint32_t job)
{
    m_lighting_stage->NormalizeIndirectLighting(job);
}

void Scene5::RenderLights(uint32_t job)
{
    m_lighting_stage->RenderLights(job);
}

void Scene5::RenderImageBasedLighting(uint32_t job)
{
    m_lighting_stage->RenderImageBasedLighting(job);
}

void Scene5::DownsampleDepth(uint32_t command_buffer)
{
    m_transparency_stage->DownsampleDepth(command_buffer);
}

// Records the whole half-resolution transparency pass: input transitions, shafts, optional blur,
// then particles. The order matters because whatever is drawn before the blur is softened by it,
// while the particles drawn after it stay sharp.
void Scene5::RenderHalfResTransparency(uint32_t command_buffer)
{
    // On false no job has been opened yet, so returning here leaves nothing to end.
    if (!m_transparency_stage->TransitionHalfResInputs())
        return;
    const bool half_res = IsRenderSwitchOn(RenderSwitches::kHalfResTransparency);
    // Done only when the shafts will be drawn, and before the flush, so that the shadow maps go
    // out in the same batch as the stage's own inputs.
    if (half_res)
        TransitionShaftShadowMaps();
    // The queued transitions are recorded before the job begins, because the draws inside it
    // already sample these textures.
    Transitions::Get().Flush(command_buffer);
    // The variable is not constant: BlurHalfRes may end this job and return another, and the
    // particles and the final End must use whichever is current.
    uint32_t job = m_transparency_stage->BeginHalfRes(command_buffer);
    // With the switch off, the job is still opened and ended; shafts and blur are left out and
    // only the particles can draw into it.
    if (half_res) {
        RenderLightShafts(job);
        // With switch 20 the rest draws into the transparency blur's second pass.
        job = m_transparency_stage->BlurHalfRes(command_buffer, job);
    }
    // With switch 19 the particle systems draw into the current job.
    RenderParticles(job);
    ::End(job);
}

void Scene5::RenderSSAO(uint32_t command_buffer)
{
    m_lighting_stage->RenderSSAO(command_buffer);
}

void Scene5::ApplySSAO(uint32_t job)
{
    m_lighting_stage->ApplySSAO(job);
}

// Takes the velocity parameters from the post chain, as RenderMeshList does, so emissive meshes
// are drawn with the same values as the G-buffer.
void Scene5::RenderEmissive(uint32_t job)
{
    m_gbuffer_stage->RenderEmissive(job, m_post_chain->GetVelocityParams());
}

void Scene5::RenderTransparent(uint32_t job)
{
    m_transparency_stage->RenderTransparent(job);
}

void Scene5::ComputeAdaptation(uint32_t command_buffer)
{
    m_post_chain->ComputeAdaptation(command_buffer);
}

void Scene5::RenderFinal(uint32_t command_buffer)
{
    m_post_chain->RenderFinal(command_buffer);
}

void Scene5::RenderBloom(uint32_t command_buffer)
{
    m_post_chain->RenderBloom(command_buffer);
}

void Scene5::PrepareMotionBlur(uint32_t command_buffer)
{
    m_post_chain->PrepareMotionBlur(command_buffer);
}

void Scene5::RenderMotionBlur(uint32_t command_buffer)
{
    m_post_chain->RenderMotionBlur(command_buffer);
}

void Scene5::RenderDepthOfField(uint32_t command_buffer)
{
    m_post_chain->RenderDepthOfField(command_buffer);
}

HDRProcessor* Scene5::GetHDR() const
{
    return m_post_chain->GetHDR();
}

Bloom* Scene5::GetBloom() const
{
    return m_post_chain->GetBloom();
}

// Each blur is owned by the stage that records it: this one by the lighting stage, the
// transparency blur by the transparency stage. The bloom, motion blur and depth of field come from
// the post chain.
FragmentBlur* Scene5::GetSsaoBlur() const
{
    return m_lighting_stage->GetSsaoBlur();
}

FragmentBlur* Scene5::GetTransparencyBlur() const
{
    return m_transparency_stage->GetBlur();
}

ComputeMotionBlur* Scene5::GetMotionBlur() const
{
    return m_post_chain->GetMotionBlur();
}

DOF* Scene5::GetDOF() const
{
    return m_post_chain->GetDOF();
}

const uint32_t* Scene5::SsaoResult() const
{
    return m_lighting_stage->SsaoResult();
}

// The stage decides whether readers get the blurred or the plain texture. Callers should ask again
// each frame instead of keeping the address, since the choice can change.
const uint32_t* Scene5::HalfResTransparencyResult() const
{
    return m_transparency_stage->HalfResTransparencyResult();
}

void Scene5::SetupDepthOfField()
{
    m_post_chain->SetupDepthOfField();
}

const DepthOfFieldSetup* Scene5::GetDepthOfField() const
{
    return m_post_chain->GetDepthOfField();
}

// A reference into the G-buffer stage, valid only while that stage exists.
const MeshDrawRecords& Scene5::GetMeshDrawRecords() const
{
    return m_gbuffer_stage->Records();
}

bool Scene5::HasTransparentWork() const
{
    return m_transparency_stage->HasTransparentWork();
}

void Scene5::SetWireframeValue(float value)
{
    m_gbuffer_stage->SetWireframeValue(value);
}

float Scene5::WireframeValue() const
{
    return m_gbuffer_stage->GetWireframeValue();
}

// Each stage creates the effects it owns, so all three stages must have been constructed before
// this is called.
void Scene5::InitPostEffects()
{
    m_post_chain->CreateBloom();
    m_lighting_stage->CreateSsaoBlur();
    m_post_chain->CreateMotionBlur();
    m_post_chain->SetupDepthOfField();
    m_transparency_stage->CreateBlur();
}

// Bloom and the two blurs need only the size. The depth of field also depends on the viewport
// offset, so x and y go to the last call alone.
void Scene5::ResizePostEffects(int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_post_chain->ResizeBloom(width, height);
    m_lighting_stage->Resize(width, height);
    m_transparency_stage->Resize(width, height);
    m_post_chain->ResizeMotionBlurAndDepthOfField(x, y, width, height);
}

// The two lists are taken by reference, so the stages append straight into steps. A copy here
// would lose the entries without any error.
void Scene5::AddPostEffectReloads(ShaderReloadSteps& steps)
{
    auto& registrations = steps.shader_registrations;
    auto& reloads = steps.effect_reloads;
    // Each call receives both lists, which lets a stage add an effect's registration and its
    // reload together.
    m_post_chain->AddBloomReloads(registrations, reloads);
    m_post_chain->AddDepthOfFieldReloads(registrations, reloads);
    m_lighting_stage->AddSsaoBlurReloads(registrations, reloads);
    m_post_chain->AddMotionBlurReloads(registrations, reloads);
    m_transparency_stage->AddBlurReloads(registrations, reloads);
}

}  // namespace VTRL

/*
 * Sets up two graphics jobs and then records a frame into three command buffers. Init runs the
 * base scene first, because the jobs are described with the texture ids in m_targets, and derives
 * from the main job's descriptor the states its attachments need before it and have after it.
 * ExecutePipeline needs the jobs from Init and the ids from SetCommandBuffers. It switches blend
 * and depth state between stages, so a stage that is moved also needs its state moved. Transitions
 * carries the texture states from one stage to the next.
 */
#include "scene5/scene5_pipeline.h"

#include <algorithm>

#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr uint32_t kColorAttachmentSlots = 8;
constexpr uint32_t kAllChannels = 15;
// Usage codes of the subpass tables.
constexpr int32_t kOutput = NGL_COLOR_ATTACHMENT;
constexpr int32_t kInput = NGL_READ_ONLY_INPUT_ATTACHMENT;
constexpr int32_t kUnused = 2;
constexpr int32_t kDepthWrite = NGL_DEPTH_ATTACHMENT;
constexpr int32_t kDepthRead = NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE;
// The transition state of textures read by fragment shaders.
constexpr int32_t kShaderRead = 6;

NGL_attachment Attachment(uint32_t texture, int32_t load, int32_t store)
{
    NGL_attachment attachment;
    attachment.m_texture = static_cast<int32_t>(texture);
    attachment.m_load_action = load;
    attachment.m_store_action = store;
    return attachment;
}

NGL_job_descriptor GraphicsJob()
{
    NGL_job_descriptor job;
    job.m_kind = 0;
    job.m_load_shader_callback = ShaderFactory::LoadShaderCallback;
    job.m_user_data = nullptr;
    job.m_setting0 = 1;
    job.m_setting1 = 0;
    return job;
}

}  // namespace

Scene5Pipeline::~Scene5Pipeline()
{
    m_entry_transitions.clear();
    m_final_states.clear();
}

QXC::QXC_Status Scene5Pipeline::Init()
{
    SceneLog("Init render pipeline 1...");
    if (const QXC::QXC_Status status = Scene5::Init(); status != QXC::QXC_OK)
        return status;
    const int32_t viewport[4] = {0, 0, viewportWidth, viewportHeight};
    CreateMainJob(viewport);
    CreateForwardJob(viewport);
    if (ShaderFactory* factory = ShaderFactory::GetInstance())
        SetRenderTargetDefines(*factory);
    return QXC::QXC_OK;
}

void Scene5Pipeline::CreateMainJob(const int32_t* viewport)
{
    m_main_descriptor = GraphicsJob();
    // The G-buffer is cleared, not loaded as "don't care": where no geometry is drawn, irradiance
    // volumes in front of the sky read it as input, and the SSAO reads "gbuffer_normal" after the
    // job (a "don't care" load may leave whatever the memory held, and two renders would differ).
    m_main_descriptor.m_attachments = {
        Attachment(m_targets.gbuffer_color, NGL_LOAD_CLEAR, NGL_STORE_DISCARD),
        Attachment(m_targets.gbuffer_normal, NGL_LOAD_CLEAR, NGL_STORE_KEEP),
        Attachment(m_targets.gbuffer_specular, NGL_LOAD_CLEAR, NGL_STORE_DISCARD),
        Attachment(m_targets.gbuffer_velocity, NGL_LOAD_CLEAR, NGL_STORE_KEEP),
        Attachment(m_targets.gbuffer_depth, NGL_LOAD_CLEAR, NGL_STORE_KEEP),
        Attachment(m_targets.lighting, NGL_LOAD_CLEAR, NGL_STORE_KEEP),
        Attachment(m_targets.indirect_light_weight, NGL_LOAD_CLEAR, NGL_STORE_DISCARD),
    };
    // Columns follow the attachment order above: colour, normal, specular, velocity, depth,
    // lighting, weight. Lighting is thus the first colour output of both lighting subpasses,
    // matching kLightingRtIndex. The weight is the second output while indirect light accumulates
    // and becomes an input in the next subpass, where it can be read but no longer written.
    m_main_descriptor.m_subpasses = {
        {"main", {kOutput, kOutput, kOutput, kOutput, kDepthWrite, kUnused, kUnused}},
        {"indirect lighting", {kInput, kInput, kInput, kUnused, kDepthRead, kOutput, kOutput}},
        {"direct lighting", {kInput, kInput, kInput, kUnused, kDepthRead, kOutput, kInput}},
    };
    m_main_job = ::GenJob(m_main_descriptor);
    Transitions::GetJobTransitions(m_main_descriptor, m_entry_transitions, m_final_states);
    ::DepthState(m_main_job, NGL_DEPTH_LESS, 1);
    ::ViewportScissor(m_main_job, viewport, viewport);
}

void Scene5Pipeline::CreateForwardJob(const int32_t* viewport)
{
    m_forward_descriptor = GraphicsJob();
    // Both are loaded with KEEP because this job goes on from what the main job stored; a clear
    // would throw away the finished lighting and the scene's depth.
    m_forward_descriptor.m_attachments = {
        Attachment(m_targets.lighting, NGL_LOAD_KEEP, NGL_STORE_KEEP),
        Attachment(m_targets.gbuffer_depth, NGL_LOAD_KEEP, NGL_STORE_KEEP),
    };
    m_forward_descriptor.m_subpasses = {{"forward", {kOutput, kDepthRead}}};
    m_forward_job = ::GenJob(m_forward_descriptor);
    ::ViewportScissor(m_forward_job, viewport, viewport);
}

void Scene5Pipeline::ReloadShaders()
{
    Scene5::ReloadShaders();
    ::DeleteRenderers(m_main_job);
    ::DeleteRenderers(m_forward_job);
}

void Scene5Pipeline::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Scene5::Resize(x, y, width, height);
    // The jobs draw into targets with their own origin, so x and y go just to Scene5. The jobs are
    // not created again and keep the texture ids copied in Init.
    const int32_t viewport[4] = {0, 0, width, height};
    ::ViewportScissor(m_main_job, viewport, viewport);
    ::ViewportScissor(m_forward_job, viewport, viewport);
}

void Scene5Pipeline::GetCommandBufferConfiguration(uint32_t& count, uint32_t& sets)
{
    count = kCommandBuffersPerFrame;
    sets = kFramesInRotation;
}

void Scene5Pipeline::SetCommandBuffers(const std::vector<uint32_t>& ids)
{
    // Ids beyond the third are ignored. A list shorter than three leaves the remaining entries as
    // they were, which is 0 before the first call.
    std::copy_n(ids.begin(), std::min<size_t>(ids.size(), kCommandBuffersPerFrame), m_frame_command_buffers);
    m_first_command_buffer = m_frame_command_buffers[0];
}

uint32_t Scene5Pipeline::GetLastCommandBuffer()
{
    return m_frame_command_buffers[2];
}

void Scene5Pipeline::SetupShaderEnvironment(ShaderFactory& factory)
{
    Scene5::SetupShaderEnvironment(factory);
    SetRenderTargetDefines(factory);
}

void Scene5Pipeline::SetRenderTargetDefines(ShaderFactory& factory)
{
    factory.AddDefine("LIGHTING_RT_INDEX", kLightingRtIndex);
    factory.AddDefine("LIGHTING_WEIGHT_RT_INDEX", kLightingWeightRtIndex);
}

void Scene5Pipeline::GetFrameTargets(UniformValues& values)
{
    // The values receive addresses inside m_targets, not copies of the ids, so the scene has to
    // outlive their use. Names without a uniform slot are skipped.
    const struct
    {
        const char* slot;
        const uint32_t* id;
    } kSlots[] = {
        {"gbuffer_color_texture", &m_targets.gbuffer_color},
        {"gbuffer_normal_texture", &m_targets.gbuffer_normal},
        {"gbuffer_specular_texture", &m_targets.gbuffer_specular},
        {"gbuffer_velocity_texture", &m_targets.gbuffer_velocity},
        {"gbuffer_depth_texture", &m_targets.gbuffer_depth},
    };
    for (const auto& entry : kSlots) {
        if (const int32_t slot = FindUniformSlot(entry.slot); slot >= 0)
            values[static_cast<size_t>(slot)] = entry.id;
    }
}

void Scene5Pipeline::Blend(uint32_t job, NGL_blend_func func)
{
    for (uint32_t attachment = 0; attachment < kColorAttachmentSlots; ++attachment)
        ::BlendState(job, attachment, func, kAllChannels);
}

void Scene5Pipeline::ExecutePipeline()
{
    const uint32_t shadows = m_frame_command_buffers[0];
    ::BeginCommandBuffer(shadows);
    RenderShadowMaps(shadows);
    ::EndCommandBuffer(shadows);
    ::SubmitCommandBuffer(shadows);
    OnStageRecorded("RenderShadowMaps");

    const uint32_t compute = m_frame_command_buffers[1];
    ::BeginCommandBuffer(compute);
    UpdateGlobalIllumination(compute);
    ::EndCommandBuffer(compute);
    ::SubmitCommandBuffer(compute);
    OnStageRecorded("UpdateGlobalIllumination");

    const uint32_t third = m_frame_command_buffers[2];
    ::BeginCommandBuffer(third);
    // Barriers go in before the job begins, so that its attachments and the textures its lighting
    // reads are in the expected state when it starts.
    RecordEntryTransitions(third);

    ::Begin(m_main_job, third);
    RecordGBuffer();
    OnStageRecorded("RenderMeshList (G-buffer)");
    ::NextSubpass(m_main_job);
    // Additive: volumes that overlap on a pixel sum up, so contributions of 0.5 and 0.25 give
    // 0.75, and their weights add up in the same way.
    Blend(m_main_job, NGL_BLEND_ONE_ONE);
    RenderIrradianceVolumes(m_main_job);
    OnStageRecorded("RenderIrradianceVolumes");
    ::NextSubpass(m_main_job);
    // Multiplying scales the indirect light already in the target. It has to come before
    // RenderLights and RenderImageBasedLighting, whose light would otherwise be scaled too.
    Blend(m_main_job, NGL_BLEND_MULTIPLY);
    NormalizeIndirectLighting(m_main_job);
    OnStageRecorded("NormalizeIndirectLighting");
    Blend(m_main_job, NGL_BLEND_ONE_ONE);
    RenderLights(m_main_job);
    OnStageRecorded("RenderLights");
    RenderImageBasedLighting(m_main_job);
    ::End(m_main_job);
    OnStageRecorded("RenderImageBasedLighting");
    // Ending the job leaves its attachments in these states. Transitions has to know them before
    // RecordForwardTransitions asks it for new ones.
    Transitions::Get().SetStates(m_final_states);

    DownsampleDepth(third);
    OnStageRecorded("DownsampleDepth");
    RenderHalfResTransparency(third);
    OnStageRecorded("RenderHalfResTransparency");
    RenderSSAO(third);
    OnStageRecorded("RenderSSAO");
    RecordForwardTransitions(third);

    ::Begin(m_forward_job, third);
    // Occlusion multiplies the lit scene, turning 0.8 into 0.4 where the factor is 0.5. Sky,
    // emissive and transparent surfaces are drawn after it and so are not darkened.
    Blend(m_forward_job, NGL_BLEND_MULTIPLY);
    ::DepthState(m_forward_job, NGL_DEPTH_DISABLED, 0);
    ApplySSAO(m_forward_job);
    OnStageRecorded("ApplySSAO");
    // Unblended, the sky replaces the pixels that pass its depth test, so it has to precede the
    // emissive and transparent draws, which build on the result.
    Blend(m_forward_job, NGL_BLEND_DISABLED);
    ::DepthState(m_forward_job, NGL_DEPTH_TO_FAR, 0);
    if (QXC::Camera* camera = GetViewCamera())
        RenderMeshList(m_forward_job, *camera, skyMeshes);
    OnStageRecorded("RenderMeshList (sky)");
    Blend(m_forward_job, NGL_BLEND_ONE_ONE);
    RenderEmissive(m_forward_job);
    OnStageRecorded("RenderEmissive");
    RenderTransparent(m_forward_job);
    ::End(m_forward_job);
    OnStageRecorded("RenderTransparent");

    ComputeAdaptation(third);
    OnStageRecorded("ComputeAdaptation");
    RenderBloom(third);
    OnStageRecorded("RenderBloom");
    RenderFinal(third);
    OnStageRecorded("RenderFinal");
    RenderProbesDebug(third);
    OnStageRecorded("RenderProbesDebug");
    PrepareMotionBlur(third);
    OnStageRecorded("PrepareMotionBlur");
    RenderMotionBlur(third);
    OnStageRecorded("RenderMotionBlur");
    RenderDepthOfField(third);
    OnStageRecorded("RenderDepthOfField");
    // The third stays open for the harness.
}

void Scene5Pipeline::RecordEntryTransitions(uint32_t command_buffer)
{
    Transitions& transitions = Transitions::Get();
    TransitionVisibleShadowMaps();
    TransitionGlobalIlluminationInputs();
    transitions.ApplyTransitions(m_entry_transitions);
    transitions.Flush(command_buffer);
}

// With neither switch on, the buckets are drawn filled once. The overlay switch alone adds a line
// pass over the fill, the replace switch alone draws lines in place of it, and with both on the
// fill is left out while the lines take the overlay's depth state and width.
void Scene5Pipeline::RecordGBuffer()
{
    const bool replace = IsRenderSwitchOn(RenderSwitches::kWireframe);
    const bool overlay = IsRenderSwitchOn(RenderSwitches::kWireframeAlternate);
    if (!replace) {
        // The lighting stages of the previous frame left the job on additive blending, while
        // G-buffer values have to replace what is there.
        Blend(m_main_job, NGL_BLEND_DISABLED);
        ::DepthState(m_main_job, NGL_DEPTH_LESS, 1);
        RenderGBufferBuckets();
    }
    if (replace || overlay) {
        ::CustomAction(0, NGL_ACTION_WIREFRAME_BEGIN);
        SetWireframeValue(1.0f);
        Blend(m_main_job, NGL_BLEND_DISABLED);
        // Overlay lines lie on surfaces whose depth the fill has just written; a plain LESS test
        // would reject equal depths, so a biased one is used.
        if (overlay) {
            ::DepthState(m_main_job, NGL_DEPTH_LESS_WITH_BIAS, 0);
            ::LineWidth(m_main_job, 2.0f);
        } else {
            ::DepthState(m_main_job, NGL_DEPTH_LESS, 1);
            ::LineWidth(m_main_job, 1.0f);
        }
        RenderGBufferBuckets();
        // Back to 0, or the filled draws of the next frame would still read the wireframe value.
        SetWireframeValue(0.0f);
        ::CustomAction(0, NGL_ACTION_WIREFRAME_END);
    }
}

void Scene5Pipeline::RenderGBufferBuckets()
{
    QXC::Camera* camera = GetViewCamera();
    if (!camera)
        return;
    for (int bucket = 0; bucket < 3; ++bucket)
        RenderMeshList(m_main_job, *camera, m_visible.buckets[bucket]);
}

void Scene5Pipeline::RecordForwardTransitions(uint32_t command_buffer)
{
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(m_targets.lighting, NGL_COLOR_ATTACHMENT);
    transitions.TransitionTexture(m_targets.gbuffer_depth, NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE);
    // What ApplySSAO and the transparent composite read.
    if (IsRenderSwitchOn(RenderSwitches::kSsao))
        transitions.TransitionTexture(*SsaoResult(), kShaderRead);
    // The half-resolution result is moved just when there is transparent work to composite and its
    // target has an id.
    if (HasTransparentWork() && m_targets.half_res_transp != 0)
        transitions.TransitionTexture(*HalfResTransparencyResult(), kShaderRead);
    transitions.Flush(command_buffer);
}

}  // namespace VTRL

/*
 * Draws transparency at half resolution and lays it over the full-size image, with a chain of
 * shrunken depth levels as its depth input. CreateJobs and CreateBlur build only what the scene's
 * render targets allow, so a missing target leaves its jobs or blur out. In a frame UpdateForFrame
 * comes first, because the flag it stores steers the depth, transition and composite steps.
 * DownsampleDepth then writes the chain, TransitionHalfResInputs queues it for reading, and
 * BeginHalfRes and BlurHalfRes hand an open job along for drawing. RenderTransparent reads the
 * result last, inside a job the caller has opened.
 */
#include "transparency_stage.h"

#include <algorithm>
#include <string>

#include "draw_values.h"
#include "ngl/ngl_table.h"
#include "one_target_job.h"
#include "qxc/camera.h"
#include "scene5/shapes.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr uint32_t kAllChannels = 15;
// Transition states.
constexpr int32_t kColorAttachment = NGL_COLOR_ATTACHMENT;
constexpr int32_t kShaderRead = 6;

// The uniform-table slots the depth chain and the composite fill, looked up once.
struct TransparencySlots
{
    int32_t depth_parameters = FindUniformSlot("depth_parameters");
    int32_t color_texture = FindUniformSlot("color_texture");
    int32_t tap_offsets = FindUniformSlot("tap_offsets");
    int32_t inv_resolution = FindUniformSlot("inv_resolution");
    int32_t lod_level = FindUniformSlot("lod_level");
    int32_t input_texture = FindUniformSlot("input_texture");
    int32_t input_texture_lod = FindUniformSlot("input_texture_lod");
};

const TransparencySlots& Slots()
{
    // A function-local static puts the lookups off until the first draw that needs them; later
    // calls reuse the stored slots.
    static const TransparencySlots slots;
    return slots;
}

// {texture, level, layer, face}, as a texture-subresource slot reads it.
struct TextureLevel
{
    // Draws receive the address of this struct as plain memory, so the order and width of the four
    // fields must stay as they are.
    uint32_t texture = 0;
    uint32_t level = 0;
    uint32_t layer = 0;
    uint32_t face = 0;
};

bool IsDirect3D()
{
    const int32_t api = ::GetInteger(NGL_API);
    return api == NGL_DIRECT3D_11 || api == NGL_DIRECT3D_12;
}

}  // namespace

TransparencyStage::TransparencyStage(Scene5& scene) : m_scene(scene) {}

void TransparencyStage::CreateJobs()
{
    const Scene5RenderTargets& targets = m_scene.m_targets;
    Scene5Jobs& jobs = m_scene.m_jobs;
    const int32_t half_width = m_scene.viewportWidth / 2;
    const int32_t half_height = m_scene.viewportHeight / 2;
    if (targets.depth_half_texture != 0) {
        for (int level = 0; level < Scene5Jobs::kDepthDownsampleLevels; ++level) {
            const uint32_t job = GenJobWithOneTarget("depth_downsample::" + std::to_string(level),
                                                     targets.depth_half_texture, level, kAttachmentOverwrite);
            SetJobViewport(job, half_width >> level, half_height >> level);
            ::DepthState(job, NGL_DEPTH_DISABLED, 0);
            // A job's index in the list is the level it writes. DownsampleDepth and ResizeJobs
            // both count on that.
            jobs.depth_downsample.push_back(job);
        }
    }
    if (targets.half_res_transp != 0) {
        const uint32_t job = GenJobWithOneTarget("transp::render", targets.half_res_transp, 0, kAttachmentClear);
        SetJobViewport(job, half_width, half_height);
        // Colour added, alpha (cleared to 1) multiplied by 1 - source alpha: the share of what
        // lies behind that the composite lets through, so particles drawn here hide it.
        ::BlendState(job, 0, NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA, kAllChannels);
        ::DepthState(job, NGL_DEPTH_DISABLED, 0);
        // Stays empty without "half_res_transp"; the other methods test it before they use the
        // job.
        jobs.transp_render = job;
    }
}

void TransparencyStage::ResizeJobs(int32_t width, int32_t height)
{
    const Scene5Jobs& jobs = m_scene.m_jobs;
    // The arguments are the full viewport size, and level 0 is already half of it, hence the extra
    // shift. A width of 1920 gives 960, 480, 240 and so on, the same sizes that CreateJobs sets.
    for (size_t level = 0; level < jobs.depth_downsample.size(); ++level)
        ResizeJobViewport(jobs.depth_downsample[level], width >> (level + 1), height >> (level + 1));
    if (jobs.transp_render)
        ResizeJobViewport(*jobs.transp_render, width / 2, height / 2);
}

void TransparencyStage::CreateBlur()
{
    const uint32_t target = m_scene.m_targets.half_res_transp;
    if (target == 0)
        return;
    m_blur = std::make_unique<FragmentBlur>();
    m_blur->SetChannels(4);
    m_blur->SetPrecision("float");
    m_blur->Init("transp::blur", m_scene.m_shapes.get(), target, m_scene.viewportWidth / 2,
                 m_scene.viewportHeight / 2, Positive(m_scene.GetEffectSizes().scaled_transparency_blur_size),
                 NGL_R16_G16_B16_A16_FLOAT, 1);
}

void TransparencyStage::Resize(int32_t width, int32_t height)
{
    // The kernel size is read from the scene at this moment, so the scene's effect sizes must
    // already suit the new viewport.
    if (m_blur)
        m_blur->Resize(Positive(m_scene.GetEffectSizes().scaled_transparency_blur_size), width / 2, height / 2);
}

void TransparencyStage::AddBlurReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                                       std::vector<std::function<void()>>& reloads)
{
    if (!m_blur)
        return;
    // Both callbacks capture this stage and look up m_blur when they run, so the stage has to
    // outlive the two lists.
    registrations.push_back([this](ShaderFactory& factory) { m_blur->RegisterShaders(factory); });
    reloads.push_back([this] { m_blur->DeleteRenderers(); });
}

void TransparencyStage::UpdateForFrame()
{
    // Stored once so that the depth, transition and composite steps of a frame agree on whether
    // there is work.
    m_has_transparent_work = m_scene.IsRenderSwitchOn(RenderSwitches::kHalfResTransparency) ||
                             m_scene.IsRenderSwitchOn(RenderSwitches::kParticleSystems);
}

void TransparencyStage::DownsampleDepth(uint32_t command_buffer)
{
    const Scene5Jobs& jobs = m_scene.m_jobs;
    const Scene5RenderTargets& targets = m_scene.m_targets;
    const QXC::Camera* camera = m_scene.GetViewCamera();
    const bool ssao = m_scene.IsRenderSwitchOn(RenderSwitches::kSsao);
    // The size check also covers a missing "depth_half_texture", since CreateJobs fills the list
    // only when that texture exists.
    if (!(m_has_transparent_work || ssao || m_scene.IsRenderSwitchOn(RenderSwitches::kDepthOfFieldVariant)) ||
        jobs.depth_downsample.size() < Scene5Jobs::kDepthDownsampleLevels || !camera)
        return;
    const bool direct3d = IsDirect3D();
    const uint32_t depth_half = targets.depth_half_texture;
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(targets.gbuffer_depth, kShaderRead);
    // Levels past the first are written for the SSAO alone. States are set per level because the
    // chain reads one level of the texture while it writes the next.
    const uint32_t written_levels = ssao ? Scene5Jobs::kDepthDownsampleLevels : 1;
    for (uint32_t level = 0; level < written_levels; ++level)
        transitions.TransitionTextureLevel(depth_half, level, kColorAttachment);
    transitions.Flush(command_buffer);

    const TransparencySlots& s = Slots();
    const SceneShaderCodes& codes = m_scene.m_shader_codes;
    const ShapeBuffers& quad = m_scene.m_shapes->quad;
    const int32_t width = m_scene.viewportWidth;
    const int32_t height = m_scene.viewportHeight;
    // The value table is given the addresses of input, tap_offsets and lod_level. The loop below
    // changes these locals and draws again with the same table, so they must live as long as it
    // does.
    TextureLevel input{targets.gbuffer_depth, 0};
    float tap_offsets[2] = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    float lod_level = 0.0f;
    DrawValues values;
    values.Set(s.input_texture_lod, &input)
        .Set(s.tap_offsets, tap_offsets)
        .Set(s.lod_level, &lod_level)
        .Set(s.depth_parameters, camera);
    const uint32_t first = jobs.depth_downsample[0];
    ::Begin(first, command_buffer);
    DrawShape(first, codes.depth_downsample_linearize, quad, NGL_CULL_BACK, values);
    ::End(first);
    if (!ssao)
        return;

    for (uint32_t level = 1; level < Scene5Jobs::kDepthDownsampleLevels; ++level) {
        // The level just written becomes this pass's input. The flush has to come before Begin, or
        // the draw would sample a level still set up as a colour attachment.
        transitions.TransitionTextureLevel(depth_half, level - 1, kShaderRead);
        transitions.Flush(command_buffer);
        input = TextureLevel{depth_half, level - 1};
        // The lower bound of 1 avoids a division by zero on tiny viewports: a height of 4 shifted
        // by 3 would be 0.
        tap_offsets[0] = 1.0f / static_cast<float>(std::max(1, width >> (level - 1)));
        tap_offsets[1] = 1.0f / static_cast<float>(std::max(1, height >> (level - 1)));
        // A Direct3D view of a single level numbers it from 0, while elsewhere the level keeps its
        // number in the whole texture. Writing level 3 therefore reads lod 0 on Direct3D and lod 2
        // otherwise.
        lod_level = direct3d ? 0.0f : static_cast<float>(level - 1);
        const uint32_t job = jobs.depth_downsample[level];
        ::Begin(job, command_buffer);
        DrawShape(job, codes.depth_downsample, quad, NGL_CULL_BACK, values);
        ::End(job);
    }
}

bool TransparencyStage::TransitionHalfResInputs()
{
    const Scene5RenderTargets& targets = m_scene.m_targets;
    if (!m_has_transparent_work || !m_scene.m_jobs.transp_render || targets.depth_half_texture == 0)
        return false;
    Transitions& transitions = Transitions::Get();
    // DownsampleDepth leaves the last level it wrote as a colour attachment, and which level that
    // is depends on the SSAO switch, so the whole chain is queued.
    for (uint32_t level = 0; level < Scene5Jobs::kDepthDownsampleLevels; ++level)
        transitions.TransitionTextureLevel(targets.depth_half_texture, level, kShaderRead);
    transitions.TransitionTexture(targets.half_res_transp, kColorAttachment);
    return true;
}

uint32_t TransparencyStage::BeginHalfRes(uint32_t command_buffer)
{
    // Dereferenced without a test: call this only after TransitionHalfResInputs has returned true,
    // which proves that the job exists.
    const uint32_t job = *m_scene.m_jobs.transp_render;
    ::Begin(job, command_buffer);
    return job;
}

uint32_t TransparencyStage::BlurHalfRes(uint32_t command_buffer, uint32_t job)
{
    if (!m_blur || m_scene.IsRenderSwitchOff(RenderSwitches::kTransparencyBlur))
        return job;
    ::End(job);
    m_blur->RenderVertical(command_buffer, 0, true);
    // This pass stays open, so what the caller draws next lands on top of the blurred image and is
    // not blurred itself. It needs the same accumulating blend as "transp::render", set after the
    // blur's own draw.
    const uint32_t second = m_blur->RenderHorizontal(command_buffer, 0, false);
    ::BlendState(second, 0, NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA, kAllChannels);
    return second;
}

void TransparencyStage::RenderTransparent(uint32_t job)
{
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (!camera)
        return;
    // Source colour is added unscaled and the background is multiplied by 1 - source alpha: colour
    // 0.3 with alpha 0.25 over 0.8 gives 0.3 + 0.75 * 0.8 = 0.9.
    for (uint32_t attachment = 0; attachment < 8; ++attachment)
        ::BlendState(job, attachment, NGL_BLEND_ONE_INV_SRC_ALPHA, kAllChannels);
    ::DepthState(job, NGL_DEPTH_LEQUAL, 0);
    m_scene.RenderMeshList(job, *camera, m_scene.GetVisibleLists().buckets[3]);
    const Scene5RenderTargets& targets = m_scene.m_targets;
    if (!m_has_transparent_work || targets.half_res_transp == 0 || targets.depth_half_texture == 0)
        return;

    ::BlendState(job, 0, NGL_BLEND_ONE_SRC_ALPHA, kAllChannels);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    const TransparencySlots& s = Slots();
    const float width = static_cast<float>(m_scene.viewportWidth);
    const float height = static_cast<float>(m_scene.viewportHeight);
    // Holds the half-resolution size, then its reciprocal: 1920 x 1080 gives (960, 540, 1/960,
    // 1/540).
    const QXC::Vector4 inv_resolution(width * 0.5f, height * 0.5f, 2.0f / width, 2.0f / height);
    DrawValues values;
    values.Set(s.color_texture, HalfResTransparencyResult())
        .Set(s.input_texture, &targets.depth_half_texture)
        .Set(s.inv_resolution, &inv_resolution);
    // Blended as source + source alpha * destination. Two half-resolution layers with alpha 0.25
    // and 0.5 leave 0.75 * 0.5 = 0.375 in the target's alpha, the share of the scene that stays
    // visible.
    DrawShape(job, m_scene.m_shader_codes.bilateral_upsample, m_scene.m_shapes->quad, NGL_CULL_BACK, values);
}

const uint32_t* TransparencyStage::HalfResTransparencyResult() const
{
    // The address of the texture number is returned, not the number, because the uniform table
    // holds pointers.
    return m_blur && m_scene.IsRenderSwitchOn(RenderSwitches::kHalfResTransparency) &&
                   m_scene.IsRenderSwitchOn(RenderSwitches::kTransparencyBlur)
               ? m_blur->GetOutputTextureAddress()
               : &m_scene.m_targets.half_res_transp;
}

}  // namespace VTRL

/*
 * Lights the scene by recording light volumes and full-screen quads into jobs that the caller
 * hands over; ambient occlusion instead begins and ends its own job on a command buffer. A pass
 * gathers its inputs in a table of pointers indexed by uniform slot, then draws a shape with one
 * of the scene's shader codes. The table holds addresses, so the locals and members behind it must
 * keep their values until the draw is issued. RenderSSAO has to run before the passes that read
 * the occlusion; ApplySSAO picks the blurred or raw texture through SsaoResult.
 */
#include "lighting_stage.h"

#include <algorithm>
#include <cmath>

#include "draw_values.h"
#include "light_shadow_binding.h"
#include "ngl/ngl_table.h"
#include "one_target_job.h"
#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "scene5/environment.h"
#include "scene5/global_illumination.h"
#include "scene5/light.h"
#include "scene5/scene_log.h"
#include "scene5/shapes.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr float kDegreesToRadians = 0.0174533f;
// Transition states.
constexpr int32_t kColorAttachment = NGL_COLOR_ATTACHMENT;
constexpr int32_t kShaderRead = 6;

// The uniform-table slots the lighting passes fill, looked up once.
struct LightingSlots
{
    int32_t view_pos = FindUniformSlot("view_pos");
    int32_t view_dir = FindUniformSlot("view_dir");
    int32_t view = FindUniformSlot("view");
    int32_t vp_inv = FindUniformSlot("vp_inv");
    int32_t depth_parameters = FindUniformSlot("depth_parameters");
    int32_t corners = FindUniformSlot("corners");
    int32_t model = FindUniformSlot("model");
    int32_t mvp = FindUniformSlot("mvp");
    int32_t light_pos = FindUniformSlot("light_pos");
    int32_t light_dir = FindUniformSlot("light_dir");
    int32_t light_color = FindUniformSlot("light_color");
    int32_t spot_cos = FindUniformSlot("spot_cos");
    int32_t attenuation_parameters = FindUniformSlot("attenuation_parameters");
    int32_t shadow_map = FindUniformSlot("shadow_map");
    int32_t shadow_matrix = FindUniformSlot("shadow_matrix");
    int32_t shadow_light_pos = FindUniformSlot("shadow_light_pos");
    int32_t sao_projection_scale = FindUniformSlot("sao_projection_scale");
    int32_t ibl_diffuse_intensity = FindUniformSlot("ibl_diffuse_intensity");
    int32_t ibl_reflection_intensity = FindUniformSlot("ibl_reflection_intensity");
    int32_t envprobe_index = FindUniformSlot("envprobe_index");
    int32_t envprobe_inv_half_extent = FindUniformSlot("envprobe_inv_half_extent");
    int32_t gbuffer_depth_texture = FindUniformSlot("gbuffer_depth_texture");
    int32_t gbuffer_normal_texture = FindUniformSlot("gbuffer_normal_texture");
    int32_t ssao_texture = FindUniformSlot("ssao_texture");
    int32_t envmap0 = FindUniformSlot("envmap0");
    int32_t environment_brdf = FindUniformSlot("environment_brdf");
    int32_t indirect_weight_texture = FindUniformSlot("indirect_weight_texture");
    int32_t inv_resolution = FindUniformSlot("inv_resolution");
};

// The static is built on the first call, so names are looked up when a pass first needs them and
// not at program load.
const LightingSlots& Slots()
{
    static const LightingSlots slots;
    return slots;
}

// An unknown name yields a negative slot and is skipped, which keeps the cast below from producing
// a huge index. The pointer itself is stored, so the value must outlive the draw.
void SetSlot(UniformValues& values, const char* name, const void* value)
{
    if (const int32_t slot = FindUniformSlot(name); slot >= 0)
        values[static_cast<size_t>(slot)] = value;
}

}  // namespace

LightingStage::LightingStage(Scene5& scene) : m_scene(scene) {}

void LightingStage::CreateJob()
{
    const uint32_t job = GenJobWithOneTarget("ssao::ssao", m_scene.m_targets.ssao, 0, kAttachmentOverwrite);
    // Integer halves of the viewport: 1921 x 1081 gives 960 x 540. ResizeJob and the blur halve in
    // the same way, and must, to stay at one resolution.
    SetJobViewport(job, m_scene.viewportWidth / 2, m_scene.viewportHeight / 2);
    m_scene.m_jobs.ssao = job;
}

void LightingStage::ResizeJob(int32_t width, int32_t height)
{
    if (m_scene.m_jobs.ssao)
        ResizeJobViewport(*m_scene.m_jobs.ssao, width / 2, height / 2);
}

void LightingStage::CreateSsaoBlur()
{
    m_ssao_blur = std::make_unique<FragmentBlur>();
    // One channel, in agreement with the NGL_R8_UNORM format given to Init below.
    m_ssao_blur->SetChannels(1);
    m_ssao_blur->SetPrecision("half");
    m_ssao_blur->Init("ssao::blur", m_scene.m_shapes.get(), m_scene.m_targets.ssao, m_scene.viewportWidth / 2,
                      m_scene.viewportHeight / 2, Positive(m_scene.GetEffectSizes().scaled_ssao_blur_size),
                      NGL_R8_UNORM, 1);
}

void LightingStage::Resize(int32_t width, int32_t height)
{
    if (m_ssao_blur)
        m_ssao_blur->Resize(Positive(m_scene.GetEffectSizes().scaled_ssao_blur_size), width / 2, height / 2);
}

void LightingStage::AddSsaoBlurReloads(std::vector<std::function<void(ShaderFactory&)>>& registrations,
                                       std::vector<std::function<void()>>& reloads)
{
    // Without a blur nothing is added, so CreateSsaoBlur must come first for the blur to take part
    // in reloads. Both callbacks capture this and look the blur up when they run, so stage and
    // blur must still exist then.
    if (!m_ssao_blur)
        return;
    registrations.push_back([this](ShaderFactory& factory) { m_ssao_blur->RegisterShaders(factory); });
    reloads.push_back([this] { m_ssao_blur->DeleteRenderers(); });
}

void LightingStage::SetIrradianceVolumeInputs(UniformValues& values)
{
    const GlobalIllumination* gi = m_scene.GetGlobalIllumination();
    if (!gi)
        return;
    // The ids are copied into members because the table stores addresses: locals would be gone by
    // the time the caller draws. The scale is bound in place inside the global-illumination
    // object.
    m_gi_envmap_atlas = gi->GetEnvmapAtlas();
    m_gi_sh_atlas = gi->GetShAtlas();
    SetSlot(values, "indirect_lighting_factor", &gi->scale);
    SetSlot(values, "m_envprobe_envmap_atlas", &m_gi_envmap_atlas);
    // With the switch on, one SH texture serves all probes and is bound once here; with it off,
    // SetIrradianceProbeInputs binds a buffer range for each probe.
    if (m_scene.IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas))
        SetSlot(values, "m_envprobe_sh_atlas_texture", &m_gi_sh_atlas);
}

void LightingStage::SetIrradianceProbeInputs(UniformValues& values, int32_t probe_index)
{
    const GlobalIllumination* gi = m_scene.GetGlobalIllumination();
    if (!gi || m_scene.IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas))
        return;
    // One member array is overwritten for each probe, so a probe must be drawn before the next is
    // bound.
    m_probe_sh_binding[0] = gi->GetShBuffer();
    // Byte offset of the probe's block: at 256 bytes a probe, index 3 starts at 768 and binds the
    // 144 bytes from there. A negative index would turn into a huge offset through the cast.
    m_probe_sh_binding[1] = static_cast<uint32_t>(probe_index) * GlobalIllumination::kShElementsPerProbe *
                            GlobalIllumination::kShElementBytes;
    m_probe_sh_binding[2] = GlobalIllumination::kShCoefficients * GlobalIllumination::kShElementBytes;
    SetSlot(values, "m_envprobe_sh_atlas", m_probe_sh_binding);
}

void LightingStage::RenderIrradianceVolumes(uint32_t job)
{
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) || !camera)
        return;
    const LightingSlots& s = Slots();
    const FrameConstants& frame = m_scene.GetFrameConstants();
    const float inv_resolution[2] = {frame.viewport_size.z, frame.viewport_size.w};
    const Environment* environment = m_scene.GetEnvironment();
    const float reflection = environment ? environment->GetValues().gi_ibl_reflection_intensity : 0.0f;

    DrawValues values;
    // Bound by address while still unfilled: the draw lambda writes them for each probe, so these
    // two slots need no further Set.
    QXC::Matrix4x4 model, mvp;
    m_scene.GetFrameTargets(values.Values());
    values.Set(s.model, &model)
        .Set(s.mvp, &mvp)
        .Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.depth_parameters, camera)
        .Set(s.inv_resolution, inv_resolution)
        .Set(s.ssao_texture, &m_scene.m_targets.ssao)
        .Set(s.ibl_reflection_intensity, &reflection);
    if (m_scene.m_brdf_lut != 0)
        values.Set(s.environment_brdf, &m_scene.m_brdf_lut);
    if (m_scene.m_ibl_cube_map != 0)
        values.Set(s.envmap0, &m_scene.m_ibl_cube_map);
    // The shader rebuilds each pixel's position from the depth through vp_inv.
    values.Set(s.vp_inv, &frame.inverse_view_projection);
    SetIrradianceVolumeInputs(values.Values());

    float index = 0.0f;
    QXC::Vector4 inv_half_extent, center;
    // Scales the cube by the half extents and moves it to the probe's centre: with centre x 10 and
    // half extent 4, a point at x = 1 lands at 14 and one at -1 at 6. Only the diagonal and
    // translation are written, so the other elements rely on a new matrix being the identity.
    const auto draw = [&](const IrradianceProbe& probe, NGL_cull_mode cull) {
        QXC::Matrix4x4 placement;
        placement.m[0] = probe.half_extent.x;
        placement.m[5] = probe.half_extent.y;
        placement.m[10] = probe.half_extent.z;
        placement.m[12] = probe.center.x;
        placement.m[13] = probe.center.y;
        placement.m[14] = probe.center.z;
        model = placement;
        mvp = Then(model, frame.view_projection);
        index = static_cast<float>(probe.index);
        // An offset from the centre times this reaches 1 at the box face: half extent 4 gives
        // 0.25, and 4 x 0.25 = 1. The half extents must not be zero.
        inv_half_extent = QXC::Vector4(1.0f / probe.half_extent.x, 1.0f / probe.half_extent.y,
                                       1.0f / probe.half_extent.z, 0.0f);
        center = QXC::Vector4(probe.center, 1.0f);
        values.Set(s.envprobe_index, &index)
            .Set(s.envprobe_inv_half_extent, &inv_half_extent)
            .Set(s.light_pos, &center);
        SetIrradianceProbeInputs(values.Values(), probe.index);
        DrawShape(job, m_scene.m_shader_codes.light_irradiance, m_scene.m_shapes->cube, cull, values);
    };
    // Near probes draw their back faces and pass where these lie beyond the stored depth, which
    // still works when the camera is inside the box and its front faces are clipped. Far probes
    // draw front faces with the opposite test. Each depth state must be set ahead of its loop.
    const VisibleLists& visible = m_scene.GetVisibleLists();
    ::DepthState(job, NGL_DEPTH_GREATER, 0);
    for (const IrradianceProbe& probe : visible.near_probes)
        draw(probe, NGL_CULL_FRONT);
    ::DepthState(job, NGL_DEPTH_LESS, 0);
    for (const IrradianceProbe& probe : visible.far_probes)
        draw(probe, NGL_CULL_BACK);
}

// Has to follow RenderIrradianceVolumes, whose contributions it normalises across the screen with
// the weight target as input. It works on pixels alone and so needs no camera.
void LightingStage::NormalizeIndirectLighting(uint32_t job)
{
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kGlobalIllumination))
        return;
    DrawValues values;
    // The G-buffer inputs of the subpass too: the Vulkan stage declares them all.
    m_scene.GetFrameTargets(values.Values());
    values.Set(Slots().indirect_weight_texture, &m_scene.m_targets.indirect_light_weight);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    DrawShape(job, m_scene.m_shader_codes.normalize_indirect, m_scene.m_shapes->quad, NGL_CULL_NONE, values);
}

void LightingStage::RenderLights(uint32_t job)
{
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kLights) || !camera)
        return;
    const LightingSlots& s = Slots();
    const FrameConstants& frame = m_scene.GetFrameConstants();
    const Shapes& shapes = *m_scene.m_shapes;
    const QXC::Matrix4x4 identity;
    QXC::Matrix4x4 mvp;
    LightShadowBinding shadow;

    DrawValues values;
    m_scene.GetFrameTargets(values.Values());
    values.Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.vp_inv, &frame.inverse_view_projection)
        .Set(s.depth_parameters, camera);
    ::DepthState(job, NGL_DEPTH_GREATER, 0);

    const SceneShaderCodes& codes = m_scene.m_shader_codes;
    for (Light* light : m_scene.GetVisibleLists().lights) {
        const QXC::LightShape& shape = *light->shape;
        // The light's own flag and the scene's switch must both be on; turning the switch off
        // selects the plain shaders without touching the lights.
        const bool shadowed = shape.castShadow && m_scene.IsRenderSwitchOn(RenderSwitches::kShadows);
        int32_t shader = 0;
        const ShapeBuffers* geometry = nullptr;
        // Volumes draw their back faces under the NGL_DEPTH_GREATER test set above, so a light
        // still covers its pixels with the camera inside it.
        NGL_cull_mode cull = NGL_CULL_FRONT;
        switch (shape.lightType) {
        case 1:
            shader = shadowed ? codes.light_omni_shadow : codes.light_omni;
            geometry = &shapes.sphere;
            break;
        case 2:
            shader = shadowed ? codes.light_spot_shadow : codes.light_spot;
            geometry = &shapes.cone;
            break;
        case 0:
            // A directional light confined to a box is drawn as a volume, any other as a
            // full-screen quad, which has a single shader whatever the shadowed flag says.
            if (shape.isBoxLight) {
                shader = shadowed ? codes.light_directional_cube_shadow : codes.light_directional_cube;
                geometry = &shapes.cube;
            } else {
                shader = codes.light_directional;
                geometry = &shapes.quad;
                cull = NGL_CULL_NONE;
            }
            break;
        // The continue acts on the loop, so an unknown type is logged and skipped before the null
        // geometry could be dereferenced.
        default:
            SceneLog("Unkown light type: %d", shape.lightType);
            continue;
        }
        values.Set(s.light_pos, &light->light_pos)
            .Set(s.light_dir, &light->light_dir)
            .Set(s.light_color, &light->light_color)
            .Set(s.attenuation_parameters, &light->attenuation_parameters)
            .Set(s.spot_cos, &light->spot_cos)
            .Set(s.model, &light->volume_matrix);
        // A light with a shadow map gives it, its matrix and its position, else the slots stay
        // null.
        const bool has_map = BindLightShadow(*light, shadow);
        // Written for each light, even when null, because the table is shared: a light without a
        // map would otherwise inherit the pointers of the one before it.
        values.Set(s.shadow_map, has_map ? &shadow.texture : nullptr)
            .Set(s.shadow_matrix, has_map ? &shadow.matrix : nullptr)
            .Set(s.shadow_light_pos, has_map ? &shadow.light_position : nullptr);
        if (geometry == &shapes.quad) {
            // The full-screen quad is drawn untransformed, whatever light came before.
            values.Set(s.mvp, &identity);
        } else {
            // The volume (sphere, cone or box) placed in the world, then projected.
            mvp = Then(light->volume_matrix, frame.view_projection);
            // Set again although the address is the same, because an earlier quad light leaves
            // this slot pointing at the identity.
            values.Set(s.mvp, &mvp);
        }
        DrawShape(job, shader, *geometry, cull, values);
    }
}

void LightingStage::RenderImageBasedLighting(uint32_t job)
{
    const QXC::Camera* camera = m_scene.GetViewCamera();
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kImageBasedLighting) || !camera)
        return;
    const LightingSlots& s = Slots();
    const FrameConstants& frame = m_scene.GetFrameConstants();
    const Environment* environment = m_scene.GetEnvironment();
    // Without an environment both intensities are zero, yet the quad is still drawn.
    const float diffuse = environment ? environment->GetValues().gi_ibl_diffuse_intensity : 0.0f;
    const float reflection = environment ? environment->GetValues().gi_ibl_reflection_intensity : 0.0f;
    DrawValues values;
    m_scene.GetFrameTargets(values.Values());
    values.Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.vp_inv, &frame.inverse_view_projection)
        .Set(s.depth_parameters, camera)
        .Set(s.ibl_diffuse_intensity, &diffuse)
        .Set(s.ibl_reflection_intensity, &reflection)
        .Set(s.ssao_texture, &m_scene.m_targets.ssao);
    if (m_scene.m_brdf_lut != 0)
        values.Set(s.environment_brdf, &m_scene.m_brdf_lut);
    if (m_scene.m_ibl_cube_map != 0)
        values.Set(s.envmap0, &m_scene.m_ibl_cube_map);
    ::DepthState(job, NGL_DEPTH_GREATER, 0);
    // Unlike the quad of NormalizeIndirectLighting this one is depth tested, so it touches only
    // pixels whose stored depth is less than the quad's.
    DrawShape(job, m_scene.m_shader_codes.ibl, m_scene.m_shapes->quad, NGL_CULL_NONE, values);
}

void LightingStage::RenderSSAO(uint32_t command_buffer)
{
    const Scene5RenderTargets& targets = m_scene.m_targets;
    const QXC::Camera* view_camera = m_scene.GetViewCamera();
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kSsao) || !m_scene.m_jobs.ssao || targets.depth_half_texture == 0 ||
        !view_camera)
        return;
    Transitions& transitions = Transitions::Get();
    // Each level of the half-resolution depth chain is moved on its own, so the levels need not
    // share one state beforehand.
    for (uint32_t level = 0; level < Scene5Jobs::kDepthDownsampleLevels; ++level)
        transitions.TransitionTextureLevel(targets.depth_half_texture, level, kShaderRead);
    transitions.TransitionTexture(targets.gbuffer_normal, kShaderRead);
    transitions.TransitionTexture(targets.ssao, kColorAttachment);
    // Flushed ahead of Begin, because Vulkan does not allow image layout changes by barrier inside
    // a render pass.
    transitions.Flush(command_buffer);

    const LightingSlots& s = Slots();
    const QXC::Camera& camera = *view_camera;
    const float width = static_cast<float>(m_scene.viewportWidth);
    const float height = static_cast<float>(m_scene.viewportHeight);
    // The job runs at half the viewport, so one pixel is 2 / width: a width of 1920 gives 1 / 960.
    const QXC::Vector4 inv_resolution(2.0f / width, 2.0f / height, 0.0f, 0.0f);
    // Half-resolution width over twice the tangent of half the field of view: 1920 and 90 degrees
    // give 960 / (2 x 1) = 480. The angle must lie strictly between 0 and 180 degrees, as a zero
    // tangent would divide by zero.
    const float projection_scale = (width * 0.5f) / (2.0f * std::tan(camera.fov * 0.5f * kDegreesToRadians));
    DrawValues values;
    values.Set(s.gbuffer_depth_texture, &targets.depth_half_texture)
        .Set(s.gbuffer_normal_texture, &targets.gbuffer_normal)
        .Set(s.depth_parameters, &camera)
        .Set(s.corners, m_scene.GetFrameConstants().corner_rays)
        .Set(s.view, &camera.view)
        .Set(s.inv_resolution, &inv_resolution)
        .Set(s.sao_projection_scale, &projection_scale);
    const uint32_t job = *m_scene.m_jobs.ssao;
    ::Begin(job, command_buffer);
    DrawShape(job, m_scene.m_shader_codes.sao, m_scene.m_shapes->quad, NGL_CULL_NONE, values);
    ::End(job);
    // Comes after End, since the blur reads the texture this job was rendering to.
    BlurSsao(command_buffer);
}

void LightingStage::BlurSsao(uint32_t command_buffer)
{
    // SsaoResult chooses by the same condition. If the two drifted apart, readers could be given a
    // blur output that was not refreshed this frame.
    if (!m_ssao_blur || m_scene.IsRenderSwitchOff(RenderSwitches::kSsaoBlur))
        return;
    m_ssao_blur->SetInputTexture(m_scene.m_targets.ssao);
    m_ssao_blur->RenderVertical(command_buffer, 0, true);
    m_ssao_blur->RenderHorizontal(command_buffer, 0, true);
}

void LightingStage::ApplySSAO(uint32_t job)
{
    if (m_scene.IsRenderSwitchOff(RenderSwitches::kSsao))
        return;
    DrawValues values;
    values.Set(Slots().ssao_texture, SsaoResult());
    DrawShape(job, m_scene.m_shader_codes.apply_ssao, m_scene.m_shapes->quad, NGL_CULL_NONE, values);
}

const uint32_t* LightingStage::SsaoResult() const
{
    // An address is returned, not an id, because the table stores pointers; it must not be kept
    // beyond the life of the blur or the scene. Until the blur exists the raw target is used.
    return m_ssao_blur && m_scene.IsRenderSwitchOn(RenderSwitches::kSsaoBlur)
               ? m_ssao_blur->GetOutputTextureAddress()
               : &m_scene.m_targets.ssao;
}

}  // namespace VTRL

// Scene5's render stages: the mesh lists (drawn by the mesh-list pass), the deferred light
// volumes and full-screen lighting passes, the half-resolution depth chain, SSAO, the forward
// composites and the final image.
// Every draw gets a value list of the uniform table; slots a stage does not fill stay null.
#include <algorithm>
#include <cmath>

#include "draw_values.h"
#include "light_shadow_binding.h"
#include "ngl/ngl_table.h"
#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "qxc/mesh.h"
#include "scene5/environment.h"
#include "scene5/hdr_processor.h"
#include "scene5/light.h"
#include "scene5/scene5.h"
#include "scene5/scene_log.h"
#include "scene5/shapes.h"
#include "vtrl/transitions.h"

namespace VTRL {

namespace {

constexpr uint32_t kAllChannels = 15;
constexpr float kDegreesToRadians = 0.0174533f;
// Transition states.
constexpr int32_t kColorAttachment = NGL_COLOR_ATTACHMENT;
constexpr int32_t kShaderRead = 6;

// The uniform-table slots the stages fill, looked up once.
struct StageSlots
{
    int32_t view_pos = FindUniformSlot("view_pos");
    int32_t view_dir = FindUniformSlot("view_dir");
    int32_t view = FindUniformSlot("view");
    int32_t vp_inv = FindUniformSlot("vp_inv");
    int32_t depth_parameters = FindUniformSlot("depth_parameters");
    int32_t corners = FindUniformSlot("corners");
    int32_t model = FindUniformSlot("model");
    int32_t mvp = FindUniformSlot("mvp");
    int32_t color_texture = FindUniformSlot("color_texture");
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
    int32_t fog_parameters1 = FindUniformSlot("fog_parameters1");
    int32_t fog_parameters2 = FindUniformSlot("fog_parameters2");
    int32_t fog_color = FindUniformSlot("fog_color");
    int32_t hdr_abcd = FindUniformSlot("hdr_abcd");
    int32_t hdr_efw_tau = FindUniformSlot("hdr_efw_tau");
    int32_t hdr_tonemap_white = FindUniformSlot("hdr_tonemap_white");
    int32_t hdr_exposure = FindUniformSlot("hdr_exposure");
    int32_t bloom_parameters = FindUniformSlot("bloom_parameters");
    int32_t color_correction = FindUniformSlot("color_correction");
    int32_t sharpen_filter = FindUniformSlot("sharpen_filter");
    int32_t tap_offsets = FindUniformSlot("tap_offsets");
    int32_t gbuffer_depth_texture = FindUniformSlot("gbuffer_depth_texture");
    int32_t gbuffer_normal_texture = FindUniformSlot("gbuffer_normal_texture");
    int32_t lighting_texture = FindUniformSlot("lighting_texture");
    int32_t ssao_texture = FindUniformSlot("ssao_texture");
    int32_t envmap0 = FindUniformSlot("envmap0");
    int32_t environment_brdf = FindUniformSlot("environment_brdf");
    int32_t indirect_weight_texture = FindUniformSlot("indirect_weight_texture");
    int32_t inv_resolution = FindUniformSlot("inv_resolution");
    int32_t lod_level = FindUniformSlot("lod_level");
    int32_t input_texture = FindUniformSlot("input_texture");
    int32_t input_texture_lod = FindUniformSlot("input_texture_lod");
};

const StageSlots& Slots()
{
    static const StageSlots slots;
    return slots;
}

// {texture, level, layer, face}, as a texture-subresource slot reads it.
struct TextureLevel
{
    uint32_t texture = 0;
    uint32_t level = 0;
    uint32_t layer = 0;
    uint32_t face = 0;
};

void DrawShape(uint32_t job, int32_t shader, const ShapeBuffers& shape, NGL_cull_mode cull, DrawValues& values)
{
    ::Draw(job, NGL_TRIANGLES, static_cast<uint32_t>(shader), 1, &shape.vertex_buffer, shape.index_buffer, cull,
           values.Data());
}

bool IsDirect3D()
{
    const int32_t api = ::GetInteger(NGL_API);
    return api == NGL_DIRECT3D_11 || api == NGL_DIRECT3D_12;
}

}  // namespace

void Scene5::RenderMeshList(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                            int32_t shader_override)
{
    MeshListPass::Inputs inputs;
    inputs.previous_view_projection = &m_frame_constants.previous_view_projection;
    inputs.lod_distances_squared = m_frame_constants.lod_distances_squared;
    inputs.texture_density = QXC::Vector4(m_scale_values[0], m_scale_values[1], m_scale_values[2], 0.0f);
    inputs.wireframe_value = m_wireframe_value;
    inputs.velocity_parameters = GetVelocityParams();
    inputs.debug_mip_texture = &m_debug_mip_texture;
    inputs.empty_slot_texture = m_empty_slot_texture;
    inputs.flat_normal_texture = m_flat_normal_texture;
    inputs.colorize_shadow_casters = IsRenderSwitchOn(RenderSwitches::kColorizeShadowCasters);
    m_mesh_list_pass.Record(job, camera, meshes, shader_override, inputs);
}

void Scene5::RenderIrradianceVolumes(uint32_t job)
{
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) || !m_view_camera)
        return;
    const StageSlots& s = Slots();
    const FrameConstants& frame = m_frame_constants;
    const float inv_resolution[2] = {frame.viewport_size.z, frame.viewport_size.w};
    const Environment* environment = GetEnvironment();
    const float reflection = environment ? environment->GetValues().gi_ibl_reflection_intensity : 0.0f;

    DrawValues values;
    QXC::Matrix4x4 model, mvp;
    GetFrameTargets(values.Values());
    values.Set(s.model, &model)
        .Set(s.mvp, &mvp)
        .Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.depth_parameters, m_view_camera)
        .Set(s.inv_resolution, inv_resolution)
        .Set(s.ssao_texture, &m_targets.ssao)
        .Set(s.ibl_reflection_intensity, &reflection);
    if (m_brdf_lut != 0)
        values.Set(s.environment_brdf, &m_brdf_lut);
    if (m_ibl_cube_map != 0)
        values.Set(s.envmap0, &m_ibl_cube_map);
    // The shader rebuilds each pixel's position from the depth through vp_inv.
    values.Set(s.vp_inv, &frame.inverse_view_projection);
    SetIrradianceVolumeInputs(values.Values());

    float index = 0.0f;
    QXC::Vector4 inv_half_extent, center;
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
        inv_half_extent = QXC::Vector4(1.0f / probe.half_extent.x, 1.0f / probe.half_extent.y,
                                       1.0f / probe.half_extent.z, 0.0f);
        center = QXC::Vector4(probe.center, 1.0f);
        values.Set(s.envprobe_index, &index)
            .Set(s.envprobe_inv_half_extent, &inv_half_extent)
            .Set(s.light_pos, &center);
        SetIrradianceProbeInputs(values.Values(), probe.index);
        DrawShape(job, m_shader_codes.light_irradiance, m_shapes->cube, cull, values);
    };
    ::DepthState(job, NGL_DEPTH_GREATER, 0);
    for (const IrradianceProbe& probe : m_visible.near_probes)
        draw(probe, NGL_CULL_FRONT);
    ::DepthState(job, NGL_DEPTH_LESS, 0);
    for (const IrradianceProbe& probe : m_visible.far_probes)
        draw(probe, NGL_CULL_BACK);
}

void Scene5::NormalizeIndirectLighting(uint32_t job)
{
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination))
        return;
    DrawValues values;
    // The G-buffer inputs of the subpass too: the Vulkan stage declares them all.
    GetFrameTargets(values.Values());
    values.Set(Slots().indirect_weight_texture, &m_targets.indirect_light_weight);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    DrawShape(job, m_shader_codes.normalize_indirect, m_shapes->quad, NGL_CULL_NONE, values);
}

void Scene5::RenderLights(uint32_t job)
{
    if (IsRenderSwitchOff(RenderSwitches::kLights) || !m_view_camera)
        return;
    const StageSlots& s = Slots();
    const FrameConstants& frame = m_frame_constants;
    const QXC::Matrix4x4 identity;
    QXC::Matrix4x4 mvp;
    LightShadowBinding shadow;

    DrawValues values;
    GetFrameTargets(values.Values());
    values.Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.vp_inv, &frame.inverse_view_projection)
        .Set(s.depth_parameters, m_view_camera);
    ::DepthState(job, NGL_DEPTH_GREATER, 0);

    const SceneShaderCodes& codes = m_shader_codes;
    for (Light* light : m_visible.lights) {
        const QXC::LightShape& shape = *light->shape;
        const bool shadowed = shape.castShadow && IsRenderSwitchOn(RenderSwitches::kShadows);
        int32_t shader = 0;
        const ShapeBuffers* geometry = nullptr;
        NGL_cull_mode cull = NGL_CULL_FRONT;
        switch (shape.lightType) {
        case 1:
            shader = shadowed ? codes.light_omni_shadow : codes.light_omni;
            geometry = &m_shapes->sphere;
            break;
        case 2:
            shader = shadowed ? codes.light_spot_shadow : codes.light_spot;
            geometry = &m_shapes->cone;
            break;
        case 0:
            if (shape.isBoxLight) {
                shader = shadowed ? codes.light_directional_cube_shadow : codes.light_directional_cube;
                geometry = &m_shapes->cube;
            } else {
                shader = codes.light_directional;
                geometry = &m_shapes->quad;
                cull = NGL_CULL_NONE;
            }
            break;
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
        values.Set(s.shadow_map, has_map ? &shadow.texture : nullptr)
            .Set(s.shadow_matrix, has_map ? &shadow.matrix : nullptr)
            .Set(s.shadow_light_pos, has_map ? &shadow.light_position : nullptr);
        if (geometry == &m_shapes->quad) {
            // The full-screen quad is drawn untransformed, whatever light came before.
            values.Set(s.mvp, &identity);
        } else {
            // The volume (sphere, cone or box) placed in the world, then projected.
            mvp = Then(light->volume_matrix, frame.view_projection);
            values.Set(s.mvp, &mvp);
        }
        DrawShape(job, shader, *geometry, cull, values);
    }
}

void Scene5::RenderImageBasedLighting(uint32_t job)
{
    if (IsRenderSwitchOff(RenderSwitches::kImageBasedLighting) || !m_view_camera)
        return;
    const StageSlots& s = Slots();
    const FrameConstants& frame = m_frame_constants;
    const Environment* environment = GetEnvironment();
    const float diffuse = environment ? environment->GetValues().gi_ibl_diffuse_intensity : 0.0f;
    const float reflection = environment ? environment->GetValues().gi_ibl_reflection_intensity : 0.0f;
    DrawValues values;
    GetFrameTargets(values.Values());
    values.Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.vp_inv, &frame.inverse_view_projection)
        .Set(s.depth_parameters, m_view_camera)
        .Set(s.ibl_diffuse_intensity, &diffuse)
        .Set(s.ibl_reflection_intensity, &reflection)
        .Set(s.ssao_texture, &m_targets.ssao);
    if (m_brdf_lut != 0)
        values.Set(s.environment_brdf, &m_brdf_lut);
    if (m_ibl_cube_map != 0)
        values.Set(s.envmap0, &m_ibl_cube_map);
    ::DepthState(job, NGL_DEPTH_GREATER, 0);
    DrawShape(job, m_shader_codes.ibl, m_shapes->quad, NGL_CULL_NONE, values);
}

void Scene5::DownsampleDepth(uint32_t command_buffer)
{
    const bool ssao = IsRenderSwitchOn(RenderSwitches::kSsao);
    if (!(HasTransparentWork() || ssao || IsRenderSwitchOn(RenderSwitches::kDepthOfFieldVariant)) ||
        m_jobs.depth_downsample.size() < Scene5Jobs::kDepthDownsampleLevels || !m_view_camera)
        return;
    const bool direct3d = IsDirect3D();
    const uint32_t depth_half = m_targets.depth_half_texture;
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(m_targets.gbuffer_depth, kShaderRead);
    const uint32_t written_levels = ssao ? Scene5Jobs::kDepthDownsampleLevels : 1;
    for (uint32_t level = 0; level < written_levels; ++level)
        transitions.TransitionTextureLevel(depth_half, level, kColorAttachment);
    transitions.Flush(command_buffer);

    const StageSlots& s = Slots();
    const int32_t width = viewportWidth;
    const int32_t height = viewportHeight;
    TextureLevel input{m_targets.gbuffer_depth, 0};
    float tap_offsets[2] = {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    float lod_level = 0.0f;
    DrawValues values;
    values.Set(s.input_texture_lod, &input)
        .Set(s.tap_offsets, tap_offsets)
        .Set(s.lod_level, &lod_level)
        .Set(s.depth_parameters, m_view_camera);
    const uint32_t first = m_jobs.depth_downsample[0];
    ::Begin(first, command_buffer);
    DrawShape(first, m_shader_codes.depth_downsample_linearize, m_shapes->quad, NGL_CULL_BACK, values);
    ::End(first);
    if (!ssao)
        return;

    for (uint32_t level = 1; level < Scene5Jobs::kDepthDownsampleLevels; ++level) {
        transitions.TransitionTextureLevel(depth_half, level - 1, kShaderRead);
        transitions.Flush(command_buffer);
        input = TextureLevel{depth_half, level - 1};
        tap_offsets[0] = 1.0f / static_cast<float>(std::max(1, width >> (level - 1)));
        tap_offsets[1] = 1.0f / static_cast<float>(std::max(1, height >> (level - 1)));
        lod_level = direct3d ? 0.0f : static_cast<float>(level - 1);
        const uint32_t job = m_jobs.depth_downsample[level];
        ::Begin(job, command_buffer);
        DrawShape(job, m_shader_codes.depth_downsample, m_shapes->quad, NGL_CULL_BACK, values);
        ::End(job);
    }
}

void Scene5::RenderHalfResTransparency(uint32_t command_buffer)
{
    if (!HasTransparentWork() || !m_jobs.transp_render || m_targets.depth_half_texture == 0)
        return;
    Transitions& transitions = Transitions::Get();
    for (uint32_t level = 0; level < Scene5Jobs::kDepthDownsampleLevels; ++level)
        transitions.TransitionTextureLevel(m_targets.depth_half_texture, level, kShaderRead);
    transitions.TransitionTexture(m_targets.half_res_transp, kColorAttachment);
    if (IsRenderSwitchOn(RenderSwitches::kHalfResTransparency))
        TransitionShaftShadowMaps();
    transitions.Flush(command_buffer);
    uint32_t job = *m_jobs.transp_render;
    ::Begin(job, command_buffer);
    if (IsRenderSwitchOn(RenderSwitches::kHalfResTransparency)) {
        RenderLightShafts(job);
        // With switch 20 the rest draws into the transparency blur's second pass.
        job = BlurHalfResTransparency(command_buffer, job);
    }
    // With switch 19 the particle systems draw into the current job.
    RenderParticles(job);
    ::End(job);
}

void Scene5::RenderSSAO(uint32_t command_buffer)
{
    if (IsRenderSwitchOff(RenderSwitches::kSsao) || !m_jobs.ssao || m_targets.depth_half_texture == 0 ||
        !m_view_camera)
        return;
    Transitions& transitions = Transitions::Get();
    for (uint32_t level = 0; level < Scene5Jobs::kDepthDownsampleLevels; ++level)
        transitions.TransitionTextureLevel(m_targets.depth_half_texture, level, kShaderRead);
    transitions.TransitionTexture(m_targets.gbuffer_normal, kShaderRead);
    transitions.TransitionTexture(m_targets.ssao, kColorAttachment);
    transitions.Flush(command_buffer);

    const StageSlots& s = Slots();
    const QXC::Camera& camera = *m_view_camera;
    const float width = static_cast<float>(viewportWidth);
    const float height = static_cast<float>(viewportHeight);
    const QXC::Vector4 inv_resolution(2.0f / width, 2.0f / height, 0.0f, 0.0f);
    const float projection_scale = (width * 0.5f) / (2.0f * std::tan(camera.fov * 0.5f * kDegreesToRadians));
    DrawValues values;
    values.Set(s.gbuffer_depth_texture, &m_targets.depth_half_texture)
        .Set(s.gbuffer_normal_texture, &m_targets.gbuffer_normal)
        .Set(s.depth_parameters, &camera)
        .Set(s.corners, m_frame_constants.corner_rays)
        .Set(s.view, &camera.view)
        .Set(s.inv_resolution, &inv_resolution)
        .Set(s.sao_projection_scale, &projection_scale);
    const uint32_t job = *m_jobs.ssao;
    ::Begin(job, command_buffer);
    DrawShape(job, m_shader_codes.sao, m_shapes->quad, NGL_CULL_NONE, values);
    ::End(job);
    BlurSsao(command_buffer);
}

void Scene5::ApplySSAO(uint32_t job)
{
    if (IsRenderSwitchOff(RenderSwitches::kSsao))
        return;
    DrawValues values;
    values.Set(Slots().ssao_texture, SsaoResult());
    DrawShape(job, m_shader_codes.apply_ssao, m_shapes->quad, NGL_CULL_NONE, values);
}

void Scene5::RenderEmissive(uint32_t job)
{
    if (!m_view_camera)
        return;
    ::DepthState(job, NGL_DEPTH_EQUAL, 0);
    RenderMeshList(job, *m_view_camera, m_visible.buckets[1], m_shader_codes.light_emissive);
}

void Scene5::RenderTransparent(uint32_t job)
{
    if (!m_view_camera)
        return;
    for (uint32_t attachment = 0; attachment < 8; ++attachment)
        ::BlendState(job, attachment, NGL_BLEND_ONE_INV_SRC_ALPHA, kAllChannels);
    ::DepthState(job, NGL_DEPTH_LEQUAL, 0);
    RenderMeshList(job, *m_view_camera, m_visible.buckets[3]);
    if (!HasTransparentWork() || m_targets.half_res_transp == 0 || m_targets.depth_half_texture == 0)
        return;

    ::BlendState(job, 0, NGL_BLEND_ONE_SRC_ALPHA, kAllChannels);
    ::DepthState(job, NGL_DEPTH_DISABLED, 0);
    const StageSlots& s = Slots();
    const float width = static_cast<float>(viewportWidth);
    const float height = static_cast<float>(viewportHeight);
    const QXC::Vector4 inv_resolution(width * 0.5f, height * 0.5f, 2.0f / width, 2.0f / height);
    DrawValues values;
    values.Set(s.color_texture, HalfResTransparencyResult())
        .Set(s.input_texture, &m_targets.depth_half_texture)
        .Set(s.inv_resolution, &inv_resolution);
    DrawShape(job, m_shader_codes.bilateral_upsample, m_shapes->quad, NGL_CULL_BACK, values);
}

void Scene5::ComputeAdaptation(uint32_t command_buffer)
{
    if (IsRenderSwitchOff(RenderSwitches::kFilmicTonemapper) || !m_hdr)
        return;
    m_hdr->SetInputTexture(m_targets.lighting);
    m_hdr->ComputeHDR(command_buffer);
}

void Scene5::RenderFinal(uint32_t command_buffer)
{
    if (!m_jobs.final || !m_view_camera || !m_hdr)
        return;
    // The HDR object's mode of this frame: automatic, adaptive and predefined bind the exposure
    // buffer as "hdr_exposure", manual binds the (exposure, 2^exposure) pair.
    const bool exposure_buffer = m_hdr->GetExposureMode() != HDRProcessor::kManual;
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(m_targets.final, kColorAttachment);
    transitions.TransitionTexture(m_targets.lighting, kShaderRead);
    TransitionBloomOutputs();
    if (exposure_buffer)
        transitions.TransitionBuffer(m_hdr->GetExposureBuffer(), kShaderRead);
    transitions.Flush(command_buffer);

    const StageSlots& s = Slots();
    const FrameConstants& frame = m_frame_constants;
    const float inv_resolution[2] = {frame.viewport_size.z, frame.viewport_size.w};
    // The bloom values are a four-float uniform; the HDR object keeps threshold and intensity.
    const float bloom_parameters[4] = {m_hdr->GetBloomParameters()[0], m_hdr->GetBloomParameters()[1], 0.0f, 0.0f};
    DrawValues values;
    GetFrameTargets(values.Values());
    values.Set(s.view_pos, &frame.view_position)
        .Set(s.view_dir, &frame.view_direction)
        .Set(s.vp_inv, &frame.inverse_view_projection)
        .Set(s.depth_parameters, m_view_camera)
        .Set(s.lighting_texture, &m_targets.lighting)
        .Set(s.inv_resolution, inv_resolution)
        .Set(s.color_correction, &frame.color_correction)
        .Set(s.sharpen_filter, &frame.sharpen_filter)
        .Set(s.fog_color, &frame.fog_color)
        .Set(s.fog_parameters1, &frame.fog_parameters1)
        .Set(s.fog_parameters2, &frame.fog_parameters2)
        .Set(s.hdr_abcd, m_hdr->GetAbcd())
        .Set(s.hdr_efw_tau, m_hdr->GetEfwTau())
        .Set(s.hdr_tonemap_white, m_hdr->GetTonemapWhite())
        .Set(s.hdr_exposure, m_hdr->GetExposure())
        .Set(s.bloom_parameters, bloom_parameters);
    BindBloomTextures(values.Values());

    // The shader follows what "hdr_exposure" is bound to: the measured-exposure shader reads the
    // exposure buffer; a frame in manual mode (switch 13 off, or a shot with manual exposure)
    // takes the manual-exposure shader, which reads the pair. The scene's adaptation setting only
    // chooses the HDR object's mode: a measured shot with adaptation disabled that took the
    // manual shader read the buffer id and the next fields as its pair, and drew black.
    const bool adaptive = IsRenderSwitchOn(RenderSwitches::kFilmicTonemapper) && exposure_buffer;
    const int32_t shader = adaptive ? m_shader_codes.final : m_shader_codes.final_manual_exposure;
    const uint32_t job = *m_jobs.final;
    ::Begin(job, command_buffer);
    DrawShape(job, shader, m_shapes->quad, NGL_CULL_NONE, values);
    ::End(job);
}

}  // namespace VTRL

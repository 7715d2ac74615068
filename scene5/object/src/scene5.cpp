/*
 * Owns the scene's factories, render stages and shared resources, and keeps them consistent while
 * settings change. The constructor registers factories in the base's table, and the destructor
 * takes things down in dependency order. Render switches steer much of the code: SetRenderSwitch
 * stores a change and, once the scene is initialised, reloads shaders and rebuilds what depends on
 * them. Resize brings the textures to the new size before the jobs and effects. CollectShaders and
 * ReloadShaders gather settings and callbacks and leave the work to free functions of the same
 * names.
 */
#include "scene5/scene5.h"

#include <algorithm>

#include "gbuffer_stage.h"
#include "lighting_stage.h"
#include "ngl/ngl_table.h"
#include "post_chain.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/object.h"
#include "qxc/xroom.h"
#include "scene5/environment.h"
#include "scene5/global_illumination.h"
#include "scene5/frustum_cull.h"
#include "scene5/hdr_processor.h"
#include "scene5/ibl_resources.h"
#include "scene5/light.h"
#include "scene5/light_factory.h"
#include "scene5/light_shadow_map.h"
#include "scene5/light_shaft_renderer.h"
#include "scene5/material_factory.h"
#include "scene5/mesh3.h"
#include "scene5/mesh_filter.h"
#include "scene5/particle_system.h"
#include "scene5/particle_system_factory.h"
#include "scene5/room_setup.h"
#include "scene5/scene5_mesh_factory.h"
#include "scene5/scene_log.h"
#include "scene5/scheduler.h"
#include "scene5/shader_environment.h"
#include "scene5/shader_factory.h"
#include "scene5/shader_reload.h"
#include "scene5/shadow_map.h"
#include "scene5/shapes.h"
#include "scene5/texture_factory.h"
#include "transparency_stage.h"

namespace VTRL {

namespace {

constexpr int32_t kSceneVersion = 8;
constexpr uint32_t kBrdfLutSize = 128;

}  // namespace

// C++ initialises members in the order of their declaration, not of this list. The particle system
// has to be declared before its factory, which is given the raw pointer. The stages receive a
// scene that is still being built, so their constructors may do little more than keep the
// reference.
Scene5::Scene5()
    : SceneBase(kSceneVersion),
      m_particle_system(std::make_unique<ParticleSystem>()),
      m_texture_factory(std::make_unique<TextureFactory>()),
      m_mesh3_factory(std::make_unique<Mesh3Factory>()),
      m_material_factory(std::make_unique<MaterialFactory>()),
      m_light_factory(std::make_unique<LightFactory>(this)),
      m_particle_system_factory(std::make_unique<ParticleSystemFactory>(m_particle_system.get())),
      m_mesh_factory(std::make_unique<Scene5MeshFactory>()),
      m_post_chain(std::make_unique<PostChain>(*this)),
      m_transparency_stage(std::make_unique<TransparencyStage>(*this)),
      m_lighting_stage(std::make_unique<LightingStage>(*this)),
      m_gbuffer_stage(std::make_unique<GBufferStage>(*this))
{
    auto& factories = GetFactories();
    factories[QXC::OBJECT_MATERIAL] = m_material_factory.get();
    factories[QXC::OBJECT_LIGHT] = m_light_factory.get();
    factories[QXC::OBJECT_EMITTER_9] = m_particle_system_factory.get();
    factories[QXC::OBJECT_MESH_NODE] = m_mesh_factory.get();
}

Scene5::~Scene5()
{
    m_hero = nullptr;
    m_villain = nullptr;
    m_transparency_stage.reset();
    m_lighting_stage.reset();
    // The HDR object belongs to the post chain, so its luminance values have to be saved before
    // the chain is reset.
    if (HDRProcessor* hdr = GetHDR())
        hdr->SaveLuminanceValues(HDRProcessor::LuminanceFileName(tier));
    m_post_chain.reset();
    m_global_illumination.reset();
    m_gi_mesh.reset();
    // Detaches the emitters, which the scene base deletes later.
    m_particle_system.reset();
    m_shapes.reset();
    // What the factories made belongs to the scene base's lists, which never call them again.
    m_texture_factory.reset();
    m_mesh3_factory.reset();
    m_material_factory.reset();
    m_light_factory.reset();
    m_particle_system_factory.reset();
    m_mesh_factory.reset();
    // Lights outlive their maps as nodes of the scene base; they must not point at freed maps.
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->lights) {
            if (auto* light = dynamic_cast<Light*>(node))
                light->SetShadowMap(nullptr);
        }
    }
    m_shadow_maps.clear();
    // Rooms 1 and on list meshes of room 0 since Init; they get back the meshes they own.
    if (!m_room_meshes.empty()) {
        RoomSetup::ClearRoomMeshes(*this);
        // Room 0 is left out because its meshes are its own. The loop stops at the shorter of the
        // two lists, so 4 rooms with 3 saved lists restore rooms 1 and 2.
        for (size_t room = 1; room < rooms.size() && room < m_room_meshes.size(); ++room)
            rooms[room]->meshes.swap(m_room_meshes[room]);
    }
    // The culler reads the main filter.
    m_frustum_cull.reset();
    m_main_mesh_filter.reset();
    m_shadow_mesh_filter.reset();
    m_free_camera.reset();
    ShaderFactory::DestroyInstance();
}

QXC::TextureFactory* Scene5::GetTextureFactory()
{
    return m_texture_factory.get();
}

QXC::Mesh3Factory* Scene5::GetMesh3Factory()
{
    return m_mesh3_factory.get();
}

QXC::QXC_Status Scene5::ApplyTierSettings()
{
    // The namespace has to be written out: inside the class the plain name finds this method,
    // which hides the free function. The same holds for the other calls here that begin with VTRL.
    return VTRL::ApplyTierSettings(tier, m_tier_level, m_effect_sizes, m_render_switches, *m_texture_factory);
}

void Scene5::SetRenderSwitch(int bit, bool on)
{
    const RenderSwitches before = m_render_switches;
    // Before initialisation the new value is only stored, and Init builds with it. When Set
    // returns false, the costly steps below are skipped.
    if (!m_render_switches.Set(bit, on) || !IsInitialized())
        return;

    // The GI object keeps the atlas mode it was built with at Init.
    if (m_render_switches.IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas) !=
        before.IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas)) {
        SceneLog("Cannot change FLAG_GI_USE_TEXTURE_SH_ATLAS while running");
        // Puts the old value back, so that the shaders reloaded next still match the GI object's
        // atlas mode.
        m_render_switches.Set(RenderSwitches::kGiTextureShAtlas,
                              before.IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas));
    }
    ReloadShaders();
    SetupDepthOfField();
    if (IsRenderSwitchOn(RenderSwitches::kGlobalIllumination) ||
        IsRenderSwitchOn(RenderSwitches::kImageBasedLighting)) {
        ::BeginCommandBuffer(m_first_command_buffer);
        IntegrateBrdfLut(m_first_command_buffer);
        CreateGlobalIllumination(m_first_command_buffer);
        ::EndCommandBuffer(m_first_command_buffer);
        ::SubmitCommandBuffer(m_first_command_buffer);
    }
}

void Scene5::EnableFreeCamera(bool on)
{
    if (!on) {
        m_free_camera.reset();
        return;
    }
    if (!m_free_camera) {
        m_free_camera = std::make_unique<QXC::Camera>();
        // The free camera starts from the active camera's view. Turning it on a second time keeps
        // the position it has reached; turning it off discards it, so the next start copies the
        // active camera afresh.
        if (activeCamera)
            *m_free_camera = *activeCamera;
    }
}

void Scene5::UpdateEffectSizes()
{
    const Environment* environment = GetEnvironment();
    const int32_t depth_of_field_size =
        environment ? static_cast<int32_t>(environment->GetValues().dof_strength) : 0;
    // Uses the stored viewport height, so it has to run after the viewport has been updated.
    VTRL::UpdateEffectSizes(m_effect_sizes, depth_of_field_size, viewportHeight);
}

void Scene5::IntegrateBrdfLut(uint32_t command_buffer)
{
    // Read by the image-based lighting (switch 12) and the irradiance volumes (switch 10).
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) && IsRenderSwitchOff(RenderSwitches::kImageBasedLighting))
        return;
    SceneLog("Integrate BRDF look up texture...");
    // The table is made once: a later call finds a nonzero id and keeps it. Without shapes the id
    // stays 0, so a later call can still make it.
    if (m_brdf_lut == 0 && m_shapes)
        m_brdf_lut = CreateIntegrateBRDF_LUT(command_buffer, m_shapes->quad.vertex_buffer, m_shapes->quad.index_buffer,
                                             kBrdfLutSize);
}

void Scene5::Render()
{
    const auto& flags = m_pipeline_statistics.m_query_flags;
    // Evaluated once and kept, so that the begin and end of the statistic stay paired even if the
    // flags change while the pipeline runs.
    const bool counting = std::any_of(std::begin(flags), std::end(flags), [](uint8_t flag) { return flag != 0; });
    if (counting) {
        ::Finish();
        ::BeginStatistic(m_pipeline_statistics);
    }
    ExecutePipeline();
    if (counting)
        ::EndStatistic();
}

void Scene5::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    SceneBase::Resize(x, y, width, height);
    // Comes after the base's resize, because it reads the stored viewport, and before
    // ResizePostEffects, whose bloom and depth of field take their kernels from these sizes.
    UpdateEffectSizes();

    const int32_t full[3] = {width, height, 1};
    // Integer division rounds down: 1367 x 769 gives 683 x 384.
    const int32_t half[3] = {width / 2, height / 2, 1};
    const struct
    {
        uint32_t id;
        const int32_t* size;
    } kTargets[] = {
        {m_targets.gbuffer_color, full},      {m_targets.gbuffer_normal, full},
        {m_targets.gbuffer_specular, full},   {m_targets.gbuffer_velocity, full},
        {m_targets.gbuffer_depth, full},      {m_targets.lighting, full},
        {m_targets.indirect_light_weight, full}, {m_targets.final, full},
        {m_targets.depth_half_texture, half}, {m_targets.ssao, half},
        {m_targets.half_res_transp, half},
    };
    for (const auto& target : kTargets) {
        // An id of 0 marks a target that was not created. The others keep their ids, so the jobs
        // below need only a new viewport and are not made again.
        if (target.id != 0)
            ::ResizeTexture(1, &target.id, target.size);
    }

    m_transparency_stage->ResizeJobs(width, height);
    m_lighting_stage->ResizeJob(width, height);
    m_post_chain->ResizeFinalJob(width, height);
    m_post_chain->ResizeHdr(width, height);
    ResizePostEffects(x, y, width, height);
    // Global illumination resizes here once it exists.
}

std::unique_ptr<Scheduler> Scene5::CreateScheduler()
{
    return std::make_unique<SingleThreadedScheduler>();
}

SceneShaderSettings Scene5::ShaderSettings() const
{
    SceneShaderSettings settings;
    settings.switches = m_render_switches;
    settings.shadow_map_size = shadowMapSize;
    settings.ibl_cube_map_size = m_ibl_cube_map_size;
    settings.gi_probe_limit = m_effect_sizes.gi_probe_limit;
    settings.debug_view_mode = m_debug_view_mode;
    // The kind of the scene's first shadow map (0 before the maps are made, which Init does after
    // the shaders are collected): 2, an omni light's cube map, gives "DEBUG_SHADOW_CUBE"; no kind
    // is an array (3, "DEBUG_SHADOW_ARRAY").
    const auto* first =
        m_shadow_maps.empty() ? nullptr : dynamic_cast<const LightShadowMap*>(m_shadow_maps.front().get());
    settings.shadow_map_type = first ? first->kind : 0;
    return settings;
}

void Scene5::CollectShaders()
{
    SceneShaderHooks hooks;
    hooks.setup_environment = [this](ShaderFactory& factory) { SetupShaderEnvironment(factory); };
    hooks.create_light_shafts = [this] { CreateLightShafts(); };
    // Fills m_shader_codes, from which the stages pick their shaders when they draw.
    VTRL::CollectShaders(ShaderSettings(), hooks, m_shader_codes);
}

void Scene5::SetupShaderEnvironment(ShaderFactory& factory)
{
    ShaderEnvironmentSettings settings;
    settings.switches = m_render_switches;
    settings.force_highp = IsForceHighp();
    if (const Environment* environment = GetEnvironment())
        settings.sky_format = environment->sky_format;
    VTRL::SetupShaderEnvironment(factory, settings);
}

std::vector<uint32_t> Scene5::OwnedJobs() const
{
    // Starts from a copy of the downsample jobs and adds the single jobs that exist: with 2
    // downsample jobs, no ssao and both others present, the list has 4 entries.
    std::vector<uint32_t> jobs = m_jobs.depth_downsample;
    for (const std::optional<uint32_t>& job : {m_jobs.transp_render, m_jobs.ssao, m_jobs.final}) {
        if (job)
            jobs.push_back(*job);
    }
    return jobs;
}

void Scene5::ReloadShaders()
{
    // Until the last line this only gathers steps; the reload itself starts when the list is
    // complete. An effect contributes callbacks if it exists at this moment, and the HDR object's
    // entries go in ahead of the other post effects.
    ShaderReloadSteps steps;
    steps.collect_shaders = [this] { CollectShaders(); };
    steps.materials = materials;
    AddShadowMapReloads(steps);
    steps.jobs = OwnedJobs();
    AddGlobalIlluminationReloadSteps(steps);
    AddParticleReloadSteps(steps);
    m_post_chain->AddHdrReloads(steps.shader_registrations, steps.effect_reloads);
    AddPostEffectReloads(steps);
    VTRL::ReloadShaders(steps);
}

}  // namespace VTRL

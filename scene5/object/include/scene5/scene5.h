// The newest scene: a VTRL::SceneBase that owns the scene's object factories, its render
// switches and tier settings, its render targets, jobs and shader codes, its shadow maps, mesh
// filters and effect objects, and their per-frame update. The pipeline subclass creates the
// targets and jobs in its Init, hands in the frame's command buffers and records the frame
// (ExecutePipeline); this class holds what they share.
//
// The frame's stages hand their work to four stage objects, each owning its effect objects and
// settings and recording into the scene's targets and jobs: the G-buffer (the mesh draws and
// their records), the lighting (light volumes, irradiance volumes, image-based lighting, SSAO
// with its blur), the transparency (the half-resolution depth chain, the transparency job with
// its blur, the forward composite) and the post chain (exposure, bloom, final pass, motion blur,
// depth of field).
//
// The factories exist from construction on and are registered in the scene reader's factory map
// by object type: 3 material, 2 light, 9 particle system, 0 scene mesh; the texture and geometry
// factories through slots 0 and 1. Targets, jobs, filters and effect objects are null or 0 until
// the subclass creates them. Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "qxc/env_probe.h"
#include "qxc/matrix4x4.h"
#include "qxc/vector.h"
#include "scene5/gi2_data.h"
#include "scene5/mesh_draw_records.h"
#include "scene5/render_switches.h"
#include "scene5/scene_base.h"
#include "scene5/scene_shader_list.h"
#include "scene5/shader_uniforms.h"
#include "scene5/tier_settings.h"

namespace QXC {
class Camera;
class Mesh;
}

namespace VTRL {

class Bloom;
class ComputeMotionBlur;
class DOF;
class FragmentBlur;
class FrustumCull;
class GBufferStage;
class GlobalIllumination;
class HDRProcessor;
class Light;
class LightingStage;
class LightShaftRenderer;
class LightFactory;
class MaterialFactory;
class Mesh;
class Mesh3Factory;
class ParticleSystem;
class ParticleSystemFactory;
class PostChain;
class Scene5MainMeshFilter;
class Scene5MeshFactory;
class Scene5ShadowMeshFilter;
class ShaderFactory;
struct ShaderReloadSteps;
class ShadowMap;
class Shapes;
class TextureFactory;
class TransparencyStage;

// The scene's own render targets; 0 = not created (0 is the back buffer, never a scene target).
struct Scene5RenderTargets
{
    uint32_t gbuffer_color = 0;
    uint32_t gbuffer_specular = 0;
    uint32_t gbuffer_normal = 0;
    uint32_t indirect_light_weight = 0;
    uint32_t gbuffer_velocity = 0;
    uint32_t gbuffer_depth = 0;
    uint32_t lighting = 0;
    uint32_t depth_half_texture = 0;
    uint32_t half_res_transp = 0;
    uint32_t ssao = 0;
    uint32_t final = 0;
};

// The jobs the scene records itself. Job ids start at 0, so a missing job is an empty value.
struct Scene5Jobs
{
    static constexpr int kDepthDownsampleLevels = 5;

    // "depth_downsample::0" .. "::4"; empty when they are not created.
    std::vector<uint32_t> depth_downsample;
    std::optional<uint32_t> transp_render;
    std::optional<uint32_t> ssao;
    std::optional<uint32_t> final;
};

// What the depth-of-field object is built with: the viewport size (width and height exchanged in
// portrait mode), the portrait flag, the kernel size for a 1080-line viewport, the input texture
// ("final"), the screen manager's render targets and the half-resolution variant (switch 18).
struct DepthOfFieldSetup
{
    int32_t width = 0;
    int32_t height = 0;
    bool portrait = false;
    int32_t kernel_size = 0;
    uint32_t input_texture = 0;
    std::vector<uint32_t> render_targets;
    bool half_resolution = false;

    bool operator==(const DepthOfFieldSetup&) const = default;
};

// The per-frame values the shaders read of the camera and the environment.
struct FrameConstants
{
    QXC::Matrix4x4 view_projection;
    QXC::Vector4 view_position;
    // Normalised.
    QXC::Vector4 view_direction;
    // Bottom-left, bottom-right, top-left, top-right, at unit depth.
    QXC::Vector4 corner_rays[4];
    // (width, height, 1 / width, 1 / height).
    QXC::Vector4 viewport_size;
    // The squared level-of-detail distances of the shot.
    QXC::Vector4 lod_distances_squared;
    QXC::Vector4 fog_color;
    QXC::Vector4 fog_parameters1;
    QXC::Vector4 fog_parameters2;
    // The GI sky colour with its intensity as w.
    QXC::Vector4 sky_color;
    // (contrast, contrast centre, saturation, 0) and (sharpen strength, sharpen limit, 0, 0).
    QXC::Vector4 color_correction;
    QXC::Vector4 sharpen_filter;
    // The view-projection of the frame before (this frame's in the first), and the inverse of
    // this frame's.
    QXC::Matrix4x4 previous_view_projection;
    QXC::Matrix4x4 inverse_view_projection;
};

// An irradiance probe as the lighting stages draw it: its box and its index in the probe data.
struct IrradianceProbe
{
    int32_t index = 0;
    QXC::Vector3 center;
    QXC::Vector3 half_extent;
};

// What the frame's stages draw: the main mesh filter's four buckets (0 to 2 opaque, 1 also
// emissive, 3 transparent), the visible lights, those of them with light shafts, and the visible
// irradiance probes split by whether their box reaches the camera's near plane.
struct VisibleLists
{
    static constexpr int kBucketCount = 4;

    std::vector<QXC::Mesh*> buckets[kBucketCount];
    std::vector<Light*> lights;
    std::vector<Light*> shaft_lights;
    std::vector<IrradianceProbe> near_probes;
    std::vector<IrradianceProbe> far_probes;
    // The visible probes of both lists, as the global-illumination passes take them.
    std::vector<QXC::EnvProbe*> probes;
};

class Scene5 : public SceneBase
{
public:
    // Shadow-map size divisor of lights of type 1 (omni).
    static constexpr int32_t kOmniShadowMapDivisor = 2;
    // Clip planes of the free camera.
    static constexpr float kFreeCameraNear = 0.1f;
    static constexpr float kFreeCameraFar = 10000.0f;
    // Added to the far end of the culler's depth range for the active camera's far plane.
    static constexpr float kDepthRangeMargin = 2.0f;

    // Scene version 8. Creates the factories and registers them; the render switches take their
    // defaults.
    Scene5();
    // Drops the hero and villain, deletes the effect objects, the factories, the shadow maps,
    // the filters and the free camera, and destroys the process-wide shader factory; then the
    // scene base.
    ~Scene5() override;

    // Slots 0 and 1.
    QXC::TextureFactory* GetTextureFactory() override;
    QXC::Mesh3Factory* GetMesh3Factory() override;

    // Slot 7: turns the loaded scene into a renderable one (see the source for the steps, in
    // order): 0; 4 when a mesh cannot be uploaded; a material's status when it cannot be
    // initialised; the scene base's non-zero status. Only 0 marks the scene initialised.
    QXC::QXC_Status Init() override;
    // Slot 4: the per-frame update after the scene base's (see the source for the steps).
    void Animate() override;
    // Slot 5: the tier text of the scene settings, "normal" or "high"; else 25, logged.
    QXC::QXC_Status ApplyTierSettings() override;
    // Slot 8: CollectShaders, the materials initialised again, the effect objects' shader
    // registrations, DeleteRenderers on every job of the scene, the effect objects' reloads.
    void ReloadShaders() override;
    // Slot 9: with any statistic flag of m_pipeline_statistics set, Finish and BeginStatistic
    // around ExecutePipeline, then EndStatistic; else ExecutePipeline alone.
    void Render() override;
    // Slot 13: the scene base's resize, the effect sizes, one ResizeTexture per existing target
    // (eight full-size, three half-size), the jobs' viewports and scissors (at least 1), then the
    // effect objects.
    void Resize(int32_t x, int32_t y, int32_t width, int32_t height) override;
    // Slot 20: a single-threaded scheduler.
    std::unique_ptr<Scheduler> CreateScheduler() override;
    // Slot 17: runs every expensive path once before measurement (scene5_warmup.cpp has the
    // steps); afterwards the animation time is 0 and the process-wide shader factory is gone.
    // Always 0.
    QXC::QXC_Status WarmUp() override;

    // Slot 21: the scene's shader list into the process-wide factory (created when none exists),
    // its environment from slot 22, the light shafts after row 23; keeps the codes.
    virtual void CollectShaders();
    // Slot 22: the shader environment of the render switches, force-highp and the sky encoding.
    virtual void SetupShaderEnvironment(ShaderFactory& factory);
    // Slot 23: records and submits the frame.
    virtual void ExecutePipeline() = 0;
    // Slot 24: points the G-buffer slots of a draw's value list at the frame's targets.
    virtual void GetFrameTargets(UniformValues& values) = 0;

    // Sets or clears the switch. Nothing more when the word is unchanged or the scene is not
    // initialised. Initialised: a change of switch 29 is refused ("Cannot change
    // FLAG_GI_USE_TEXTURE_SH_ATLAS while running") and the bit set back; then ReloadShaders,
    // SetupDepthOfField and, with switch 10 or 12 on, the BRDF look-up texture in the first
    // command buffer, which is ended and submitted.
    void SetRenderSwitch(int bit, bool on);
    bool IsRenderSwitchOn(int bit) const { return m_render_switches.IsRenderSwitchOn(bit); }
    bool IsRenderSwitchOff(int bit) const { return m_render_switches.IsRenderSwitchOff(bit); }
    const RenderSwitches& GetRenderSwitches() const { return m_render_switches; }

    // On: the free camera is created on first use and takes a copy of the active camera; off:
    // it is deleted.
    void EnableFreeCamera(bool on);
    bool IsFreeCameraEnabled() const { return m_free_camera != nullptr; }
    QXC::Camera* GetFreeCamera() const { return m_free_camera.get(); }

    // The depth-of-field size from the environment (its shot's strength; 0 before Init), then
    // the scaled sizes for the viewport height.
    void UpdateEffectSizes();
    const EffectSizes& GetEffectSizes() const { return m_effect_sizes; }
    int32_t GetTierLevel() const { return m_tier_level; }

    // Nothing when the depth of field is set up with the variant of switch 18; else it is set
    // up anew from the viewport, the environment's size, "final" and the render targets.
    void SetupDepthOfField();
    // Null until set up.
    const DepthOfFieldSetup* GetDepthOfField() const;

    // One shadow map (VTRL::LightShadowMap, with a caster culler of its own) per shared light
    // name (the foreign shadow light's, else the light's own) among the actors' lights whose
    // shape casts shadows: the scene's shadow-map size (halved for omni lights, type 1),
    // NGL_D24_UNORM, the shadow mesh filter. Each such light keeps its map; a second call reuses
    // the maps of the names it has.
    void CreateShadowMaps();
    const std::vector<std::unique_ptr<ShadowMap>>& GetShadowMaps() const { return m_shadow_maps; }

    // With switch 10 or 12 on (the passes that read it), logs "Integrate BRDF look up
    // texture..." and, once per scene, renders the 128 x 128 look-up texture into the command
    // buffer.
    void IntegrateBrdfLut(uint32_t command_buffer);

    // Moves every subresource of the visible lights' shadow maps to the shader-read state (the
    // transitions are flushed by the caller).
    void TransitionVisibleShadowMaps();

    // The frame's stages, in frame order. Each records into the job or command buffer it is
    // given and does nothing when its switch or list says so; they keep no state between frames.
    // A shader override of -1 draws every mesh with its material's code.
    // Switch 5, not while warming up: the visible shadow-casting lights' maps are needed this
    // frame; then the map of every shown shadow-casting light of every actor renders.
    void RenderShadowMaps(uint32_t command_buffer);
    // The mesh draws, handed to the mesh-list pass with the frame's values.
    void RenderMeshList(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                        int32_t shader_override = -1);
    void RenderIrradianceVolumes(uint32_t job);
    void NormalizeIndirectLighting(uint32_t job);
    // Logs "Unkown light type: %d" for a light of another type than 0, 1 and 2 and skips it.
    void RenderLights(uint32_t job);
    void RenderImageBasedLighting(uint32_t job);
    void DownsampleDepth(uint32_t command_buffer);
    void RenderHalfResTransparency(uint32_t command_buffer);
    // Switch 11: the shafts of the visible shaft lights that qualify (shaft intensity above 0,
    // samples, a shadow-casting directional box light with a shadow-map texture).
    void RenderLightShafts(uint32_t job);
    void RenderSSAO(uint32_t command_buffer);
    void ApplySSAO(uint32_t job);
    void RenderEmissive(uint32_t job);
    void RenderTransparent(uint32_t job);
    // Switch 13: the HDR object measures "lighting" in the command buffer.
    void ComputeAdaptation(uint32_t command_buffer);
    void RenderFinal(uint32_t command_buffer);
    // The post chain's stages. Switches 13 and 14: the desktop bloom, or with
    // switch 15 the mobile bloom, from "lighting".
    void RenderBloom(uint32_t command_buffer);
    // Switch 16 while the motion blur is enabled this frame: its two compute passes, then its
    // blur of "final" with the view camera.
    void PrepareMotionBlur(uint32_t command_buffer);
    void RenderMotionBlur(uint32_t command_buffer);
    // Switch 17: the shot's values, the motion blur's output (when active) or "final", the scaled
    // size and the current render target; depth "depth_half_texture" with switch 18.
    void RenderDepthOfField(uint32_t command_buffer);
    // Null before Init; the transparency blur only with "half_res_transp".
    Bloom* GetBloom() const;
    FragmentBlur* GetSsaoBlur() const;
    FragmentBlur* GetTransparencyBlur() const;
    ComputeMotionBlur* GetMotionBlur() const;
    DOF* GetDOF() const;
    // What ApplySSAO reads: the SSAO blur's output with switch 8, else "ssao"; what the
    // transparent composite reads: the transparency blur's output with switches 11 and 20, else
    // "half_res_transp".
    const uint32_t* SsaoResult() const;
    const uint32_t* HalfResTransparencyResult() const;

    // Global illumination (scene5_gi_wiring.cpp). Init step 22 and a switch-10 change create
    // the object with CreateGlobalIllumination, which sets it up with the tier's probe limit
    // and switch 29, hands it the GI mesh ("meshes/irradiance_model_shapeShape"; "Error: %s is
    // missing!") and the probes of "probes.json" ("Can not load probes: %s"), and renders their
    // UV maps (UpdateProbes) into the command buffer.
    void InitGlobalIllumination(uint32_t command_buffer);
    void UpdateProbes(uint32_t command_buffer);
    // Stages: switch 10, direct light, atlas transfer and SH of the visible probes; switch 2 or
    // 3, the probes drawn into "final".
    void UpdateGlobalIllumination(uint32_t command_buffer);
    void RenderProbesDebug(uint32_t command_buffer);
    // Queues what the irradiance volumes read of the object (the environment atlas, the SH
    // atlas or buffer) into the shader-read states; the caller flushes before the lighting job.
    void TransitionGlobalIlluminationInputs();
    // Null until created; for the warm-up (WarmUpGenerateSh) and tests.
    GlobalIllumination* GetGlobalIllumination() const { return m_global_illumination.get(); }
    // The probes of "probes.json" within the limit, owned by the scene.
    const std::vector<QXC::EnvProbe>& GetProbes() const { return m_probes; }
    // The particle system (scene5_particle_wiring.cpp): exists from construction on (the
    // factory of type 9 creates its emitters); Init step 11 sets it up with switch 19. For the
    // warm-up (WarmUp, RestoreState) and tests.
    ParticleSystem* GetParticleSystem() const { return m_particle_system.get(); }

    // The camera the frame is seen from (the free camera when on); null before the first Animate.
    QXC::Camera* GetViewCamera() const { return m_view_camera; }
    const VisibleLists& GetVisibleLists() const { return m_visible; }
    // Switch 4 (scene5_extra_meshes.cpp): every frame after the cull, the view camera's extra
    // meshes and the selected room's meshes join the visible lists through the main mesh filter.
    // The meshes are not owned and must outlive their listing. Room 0 selects none; an index
    // outside the room list is refused (false) and the selection stays.
    void SetExtraVisibleMeshes(const std::vector<Mesh*>& meshes);
    bool SelectRoom(int32_t index);
    int32_t GetSelectedRoom() const { return m_selected_room; }
    // The main frustum culler, whose lists Animate copies into the visible lists; null before Init.
    FrustumCull* GetFrustumCull() const { return m_frustum_cull.get(); }
    // The exposure and tone-mapping object; null before Init.
    HDRProcessor* GetHDR() const;
    // Made anew by every CollectShaders; null before the first.
    LightShaftRenderer* GetLightShafts() const { return m_light_shafts.get(); }

    // The factories, owned by the scene.
    TextureFactory& Textures() { return *m_texture_factory; }
    MaterialFactory& Materials() { return *m_material_factory; }
    LightFactory& Lights() { return *m_light_factory; }
    ParticleSystemFactory& ParticleSystems() { return *m_particle_system_factory; }
    Scene5MeshFactory& Meshes() { return *m_mesh_factory; }

    const FrameConstants& GetFrameConstants() const { return m_frame_constants; }
    // The mesh draws' records: Init resolves those of the meshes it uploads, a mesh drawn
    // without one gets it at its first draw.
    const MeshDrawRecords& GetMeshDrawRecords() const;
    // Whether the frame has half-resolution transparent work (switch 11 or 19).
    bool HasTransparentWork() const;

    Scene5RenderTargets m_targets;
    // A 1 x 1 black texture the mesh draws give for a material's empty texture slots, so that
    // every sampler a material's shader declares has a texture on every back end.
    uint32_t m_empty_slot_texture = 0;
    // What the normal slot gets instead: a 1 x 1 flat tangent-space normal.
    uint32_t m_flat_normal_texture = 0;
    // "debug_mip", made once by Init: the mesh passes' "mip_texture" for the mip-level view.
    uint32_t m_debug_mip_texture = 0;
    uint32_t m_ibl_cube_map = 0;
    // The BRDF look-up texture; 0 until rendered.
    uint32_t m_brdf_lut = 0;
    uint32_t m_ibl_cube_map_size = 0;
    Scene5Jobs m_jobs;
    // Init's lists: the meshes of rooms 1 and on, per room (room 0's list stays empty); the
    // meshes (rooms, sky, actors) and the extra geometries it uploads.
    std::vector<std::vector<QXC::Mesh*>> m_room_meshes;
    std::vector<QXC::Mesh*> m_upload_meshes;
    std::vector<QXC::Mesh3*> m_upload_geometries;
    // Set by the pipeline's SetCommandBuffers; Init's and the switches' set-up work goes here.
    uint32_t m_first_command_buffer = 0;
    SceneShaderCodes m_shader_codes;
    GI2Data m_gi2_data;
    // Not owned; found by Init.
    QXC::Actor* m_hero = nullptr;
    QXC::Actor* m_villain = nullptr;
    // Owned by the scene's material list.
    QXC::Material* m_fire_material = nullptr;
    QXC::Material* m_glow_material = nullptr;
    // Owned by the scene's geometry list.
    QXC::Mesh3* m_billboard_geometry = nullptr;
    // Owned; null until Init creates them.
    std::unique_ptr<Shapes> m_shapes;
    std::unique_ptr<Scene5MainMeshFilter> m_main_mesh_filter;
    std::unique_ptr<Scene5ShadowMeshFilter> m_shadow_mesh_filter;
    int32_t m_debug_view_mode = 0;
    // Filled by Animate; the stages read it. Public so that tests can shape a frame's lists.
    VisibleLists m_visible;
    // Set by the constructor, read by the frame's passes.
    float m_scale_values[3] = {4096.0f, 16384.0f, 262144.0f};

protected:
    // Switches, sizes and the shadow-map object as the shader list reads them.
    SceneShaderSettings ShaderSettings() const;
    // What the shader reload runs, in order; the jobs that exist.
    std::vector<uint32_t> OwnedJobs() const;

    // What the G-buffer shaders read as "debug_wireframe_mode": 1 during the wireframe draw.
    void SetWireframeValue(float value);
    float WireframeValue() const;

    RenderSwitches m_render_switches;
    int32_t m_tier_level = -1;
    EffectSizes m_effect_sizes;

private:
    // Steps of Init.
    void MoveRoomMeshes();
    void FixUpContent();
    void FindActors();
    void LoadIblCubeMap();
    void CreateLightMeshes();
    void CreateRenderTargets();
    void CreateEmptySlotTexture();
    // The stages' jobs: the depth chain and "transp::render", "ssao::ssao", "final".
    void CreateJobs();
    QXC::QXC_Status UploadMeshes();
    QXC::QXC_Status InitMaterials();
    void ResolveMeshDraws();
    void InitEngineComponents();

    // The shadow maps' shader registrations and reloads.
    void AddShadowMapReloads(ShaderReloadSteps& steps);

    // Steps of Animate.
    void ClearShadowCasterColouring();
    void UpdateRoomActors();
    void UpdateViewCamera();
    void UpdateFrameConstants(QXC::Camera& camera);
    void CollectVisibleLists(QXC::Camera& camera);
    void AppendExtraVisibleMeshes();
    void UpdateHDR();
    // Global illumination and particles in Init, Animate, the stages and the reload.
    void CreateGlobalIllumination(uint32_t command_buffer);
    void UpdateGlobalIlluminationInputs();
    void InitParticleSystems();
    void UpdateParticleSystems();
    // Switch 19: the particles into the half-resolution transparency job.
    void RenderParticles(uint32_t job);
    void AddGlobalIlluminationReloadSteps(ShaderReloadSteps& steps);
    void AddParticleReloadSteps(ShaderReloadSteps& steps);

    // The light shafts (scene5_light_shafts.cpp): the renderer for the viewport, made at every
    // CollectShaders; with switch 11 the shadow maps the shafts read, to the shader-read state
    // before their job.
    void CreateLightShafts();
    void TransitionShaftShadowMaps();

    // Steps of WarmUp (scene5_warmup.cpp); the effect objects' own steps are defined beside
    // their wiring (GI, particles, post effects).
    void WarmUpGlobalIllumination(uint32_t command_buffer);
    void WarmUpParticleSystems(uint32_t command_buffer);
    void DrawParticleSystemsForWarmUp(uint32_t command_buffer);
    void WarmUpDepthOfField(uint32_t command_buffer);
    void WarmUpVisibleLists();
    void WarmUpShadowMaps(uint32_t command_buffer);
    void WarmUpExposureModes(uint32_t command_buffer);
    void PrepareSingleFrameParticles();

    // The post effects of the stage objects (scene5_stages.cpp): Init's steps 16 to 20 in order
    // (bloom, SSAO blur, motion blur, depth of field, transparency blur), their resize and their
    // shader registrations and reloads in the same order.
    void InitPostEffects();
    void ResizePostEffects(int32_t x, int32_t y, int32_t width, int32_t height);
    void AddPostEffectReloads(ShaderReloadSteps& steps);

    // Before the factories: the particle-system factory is built with it.
    std::unique_ptr<ParticleSystem> m_particle_system;
    std::unique_ptr<TextureFactory> m_texture_factory;
    std::unique_ptr<Mesh3Factory> m_mesh3_factory;
    std::unique_ptr<MaterialFactory> m_material_factory;
    std::unique_ptr<LightFactory> m_light_factory;
    std::unique_ptr<ParticleSystemFactory> m_particle_system_factory;
    std::unique_ptr<Scene5MeshFactory> m_mesh_factory;
    std::vector<std::unique_ptr<ShadowMap>> m_shadow_maps;
    std::unique_ptr<QXC::Camera> m_free_camera;
    FrameConstants m_frame_constants;
    QXC::Camera* m_view_camera = nullptr;
    std::unique_ptr<FrustumCull> m_frustum_cull;
    std::unique_ptr<LightShaftRenderer> m_light_shafts;
    std::unique_ptr<GlobalIllumination> m_global_illumination;
    std::unique_ptr<QXC::Mesh> m_gi_mesh;
    std::vector<QXC::EnvProbe> m_probes;
    std::vector<QXC::Mesh*> m_extra_visible_meshes;
    int32_t m_selected_room = 0;
    // The stage objects, from construction on.
    std::unique_ptr<PostChain> m_post_chain;
    std::unique_ptr<TransparencyStage> m_transparency_stage;
    std::unique_ptr<LightingStage> m_lighting_stage;
    std::unique_ptr<GBufferStage> m_gbuffer_stage;
};

}  // namespace VTRL

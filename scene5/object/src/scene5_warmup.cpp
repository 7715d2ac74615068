// Scene5::WarmUp: every expensive path of the scene runs once before measurement, so that the
// shaders are built, the pipelines created and the adaptive effects settled before the first
// timed frame. Steps, in order (switch n is render switch n):
//   1 switch 10: "Warmup GI..."; the global-illumination object with the warm-up helper
//   2 switch 16: "Warmup motion blur..."; the motion blur with the value 1000, two passes
//   3 switch 19: "Warmup particle systems..."; one particle draw into the transparency blur's
//     first job in its own submitted command buffer, then Finish
//   4 "Warmup HDR..."; the HDR object on "lighting"
//   5 "Warmup DoF..."; per camera shot, per render target, one depth-of-field pass
//   6 Animate at time 0; every actor mesh and light (and the first shaft light) made visible
//   7 "Warm up shadow maps..."; every visible light's shadow map with buckets 0 to 2
//   8 "Warm scene..."; one full frame with the light-shaft and motion-blur warm-up flags; then,
//     with switch 13, the bloom and the final pass once more in the other exposure kind (manual
//     or from the exposure buffer) when some shot's exposure mode gives it
//   9 with a single frame chosen: the particle systems prepared for it
//  10 time 0, the camera-cut track and the HDR adaptation restarted, the shader factory
//     destroyed: renderers built later get no sources.
// Set-up work goes into the scene's first command buffer; the frame of step 8 into the frame's.
// Steps 1, 2, 3, 9 and the depth-of-field object's part of step 5 are the effect objects' own
// warm-ups, called where the scene wires those objects in (scene5_gi_wiring.cpp, the post chain,
// scene5_particle_wiring.cpp).
#include <vector>

#include "ngl/ngl_table.h"
#include "post_chain.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/mesh.h"
#include "qxc/xroom.h"
#include "scene5/cc_track.h"
#include "scene5/environment.h"
#include "scene5/hdr_adaptation.h"
#include "scene5/hdr_processor.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/light_shaft_renderer.h"
#include "scene5/mesh.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5.h"
#include "scene5/scene_log.h"
#include "scene5/shader_factory.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

// Transition states of step 3.
constexpr int32_t kShaderRead = 6;
constexpr int32_t kRenderTarget = NGL_COLOR_ATTACHMENT;
// The opaque buckets whose meshes cast the warm-up's shadows.
constexpr int kShadowBuckets = 3;

}  // namespace

QXC::QXC_Status Scene5::WarmUp()
{
    const uint32_t command_buffer = m_first_command_buffer;

    if (IsRenderSwitchOn(RenderSwitches::kGlobalIllumination)) {
        SceneLog("Warmup GI...");
        WarmUpGlobalIllumination(command_buffer);
    }
    if (IsRenderSwitchOn(RenderSwitches::kMotionBlur)) {
        SceneLog("Warmup motion blur...");
        m_post_chain->WarmUpMotionBlur(command_buffer);
    }
    if (IsRenderSwitchOn(RenderSwitches::kParticleSystems)) {
        SceneLog("Warmup particle systems...");
        WarmUpParticleSystems(command_buffer);
    }

    SceneLog("Warmup HDR...");
    if (HDRProcessor* hdr = GetHDR())
        hdr->WarmUp(command_buffer, m_targets.lighting);

    SceneLog("Warmup DoF...");
    WarmUpDepthOfField(command_buffer);

    animationTimeMs = 0;
    Animate();
    WarmUpVisibleLists();

    SceneLog("Warm up shadow maps...");
    WarmUpShadowMaps(command_buffer);

    SceneLog("Warm scene...");
    if (m_light_shafts)
        m_light_shafts->SetWarmUp(true);
    m_post_chain->EnableMotionBlurForWarmUp();
    RenderAndSubmit();
    if (m_light_shafts)
        m_light_shafts->SetWarmUp(false);
    WarmUpExposureModes(command_buffer);

    if (m_single_frame >= 0)
        PrepareSingleFrameParticles();

    animationTimeMs = 0;
    if (CcTrack* track = GetCcTrack()) {
        track->Update(0);
        track->ForceChange();
    }
    if (HDRProcessor* hdr = GetHDR())
        hdr->ResetAdaptation();
    ShaderFactory::DestroyInstance();
    return QXC::QXC_OK;
}

void Scene5::WarmUpParticleSystems(uint32_t command_buffer)
{
    ::BeginCommandBuffer(command_buffer);
    Transitions& transitions = Transitions::Get();
    if (m_targets.depth_half_texture != 0)
        transitions.TransitionTexture(m_targets.depth_half_texture, kShaderRead);
    if (m_targets.half_res_transp != 0)
        transitions.TransitionTexture(m_targets.half_res_transp, kRenderTarget);
    transitions.Flush(command_buffer);
    DrawParticleSystemsForWarmUp(command_buffer);
    ::EndCommandBuffer(command_buffer);
    ::SubmitCommandBuffer(command_buffer);
    ::Finish();
}

void Scene5::WarmUpDepthOfField(uint32_t command_buffer)
{
    const CcTrack* track = GetCcTrack();
    const Environment* environment = GetEnvironment();
    if (!track || !environment)
        return;
    std::vector<CcTrack::Shot> shots;
    track->CopyShots(shots);
    for (const CcTrack::Shot& shot : shots) {
        EnvironmentValues values = environment->GetValues();
        environment->CollectValues(static_cast<uint32_t>(shot.shot), values);
        VTRL::UpdateEffectSizes(m_effect_sizes, static_cast<int32_t>(values.dof_strength), viewportHeight);
        m_post_chain->SetDepthOfFieldKernelForWarmUp(m_effect_sizes.scaled_depth_of_field_size);
        for (uint32_t render_target : m_render_targets) {
            ::BeginCommandBuffer(command_buffer);
            m_post_chain->RunDepthOfFieldForWarmUp(command_buffer, render_target);
            ::EndCommandBuffer(command_buffer);
            ::SubmitCommandBuffer(command_buffer);
        }
    }
}

// The bloom's bright pass and the final pass have a shader for manual exposure and one that reads
// the exposure buffer, and the warm frame builds those of the mode at time 0 only. A shot whose
// mode needs the other kind would build them after the shader factory is gone, and get none.
void Scene5::WarmUpExposureModes(uint32_t command_buffer)
{
    const CcTrack* track = GetCcTrack();
    const Environment* environment = GetEnvironment();
    HDRProcessor* hdr = GetHDR();
    if (!hdr || !track || !environment || IsRenderSwitchOff(RenderSwitches::kFilmicTonemapper))
        return;
    bool is_built[2] = {false, false};
    is_built[hdr->GetExposureMode() == HDRProcessor::kManual] = true;
    std::vector<CcTrack::Shot> shots;
    track->CopyShots(shots);
    for (const CcTrack::Shot& shot : shots) {
        EnvironmentValues values = environment->GetValues();
        environment->CollectValues(static_cast<uint32_t>(shot.shot), values);
        values.hdr.exposure_mode = SceneExposureMode(m_adaptation_mode, values.hdr.exposure_mode);
        hdr->Update(values.hdr, 0);
        const bool manual = hdr->GetExposureMode() == HDRProcessor::kManual;
        if (is_built[manual])
            continue;
        is_built[manual] = true;
        ::BeginCommandBuffer(command_buffer);
        RenderBloom(command_buffer);
        RenderFinal(command_buffer);
        ::EndCommandBuffer(command_buffer);
        ::SubmitCommandBuffer(command_buffer);
    }
}

void Scene5::WarmUpVisibleLists()
{
    for (auto& bucket : m_visible.buckets)
        bucket.clear();
    m_visible.lights.clear();
    m_visible.shaft_lights.clear();
    m_visible.near_probes.clear();
    m_visible.far_probes.clear();
    const QXC::Camera* camera = m_view_camera;
    const auto enter = [&](QXC::Node* node) {
        auto* mesh = dynamic_cast<QXC::Mesh*>(node);
        if (!camera || !m_main_mesh_filter || !mesh || !mesh->geometry)
            return;
        const int32_t bucket = m_main_mesh_filter->Filter(*camera, mesh);
        if (bucket >= 0 && bucket < VisibleLists::kBucketCount)
            m_visible.buckets[bucket].push_back(mesh);
    };
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->meshes)
            enter(node);
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<Light*>(node);
            if (!light)
                continue;
            light->visible = true;
            light->Update(0);
            m_visible.lights.push_back(light);
            if (light->hasLightshaft && m_visible.shaft_lights.empty())
                m_visible.shaft_lights.push_back(light);
        }
    }
    m_visible.probes.clear();
    if (!rooms.empty()) {
        for (QXC::Mesh* mesh : rooms[0]->meshes)
            enter(mesh);
        m_visible.probes = rooms[0]->probes;
    }
}

void Scene5::WarmUpShadowMaps(uint32_t command_buffer)
{
    std::vector<Mesh*> casters;
    for (int bucket = 0; bucket < kShadowBuckets; ++bucket) {
        for (QXC::Mesh* mesh : m_visible.buckets[bucket]) {
            if (auto* engine_mesh = dynamic_cast<Mesh*>(mesh))
                casters.push_back(engine_mesh);
        }
    }
    ::BeginCommandBuffer(command_buffer);
    for (Light* light : m_visible.lights) {
        if (auto* map = dynamic_cast<LightShadowMap*>(light->GetShadowMap()))
            map->WarmUp(command_buffer, casters);
    }
    ::EndCommandBuffer(command_buffer);
    ::SubmitCommandBuffer(command_buffer);
}

}  // namespace VTRL

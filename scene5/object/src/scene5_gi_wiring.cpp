// Scene5's global illumination: the object's creation with switch 10 (Init or a switch change),
// its GI mesh and probes, the per-frame inputs of Animate, the compute work of the second
// command buffer, the probe debug drawing and the reload.
#include <algorithm>

#include "ngl/ngl_table.h"
#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/env_probe.h"
#include "qxc/mesh.h"
#include "qxc/mesh_factory.h"
#include "scene5/environment.h"
#include "scene5/global_illumination.h"
#include "scene5/irradiance_mesh_file.h"
#include "scene5/light.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/room_setup.h"
#include "scene5/scene5.h"
#include "scene5/scene_log.h"
#include "scene5/shader_reload.h"
#include "scene5/shapes.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr const char* kGiMeshName = "gi_mesh";

// The returned pointers aim into the given vector, so they hold only until that vector is
// reassigned or reallocates. UpdateProbes therefore builds a fresh list on each call.
std::vector<QXC::EnvProbe*> Pointers(std::vector<QXC::EnvProbe>& probes)
{
    std::vector<QXC::EnvProbe*> pointers;
    pointers.reserve(probes.size());
    for (QXC::EnvProbe& probe : probes)
        pointers.push_back(&probe);
    return pointers;
}

}  // namespace

// Does nothing when switch 10 is off or the object already exists, so calling it again is
// harmless. The caller must have the command buffer open, as Init does.
void Scene5::CreateGlobalIllumination(uint32_t command_buffer)
{
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) || m_global_illumination)
        return;
    m_global_illumination = std::make_unique<GlobalIllumination>();
    InitGlobalIllumination(command_buffer);
}

void Scene5::InitGlobalIllumination(uint32_t command_buffer)
{
    GlobalIllumination& gi = *m_global_illumination;
    // A negative limit is raised to 0 before the cast; -1 would otherwise become 4294967295 as an
    // unsigned number. UpdateEffectSizes must have run before this, which InitEngineComponents
    // sees to.
    const auto limit = static_cast<uint32_t>(std::max(0, m_effect_sizes.gi_probe_limit));
    gi.Setup(limit, m_targets.final, m_targets.gbuffer_depth, IsRenderSwitchOn(RenderSwitches::kGiTextureShAtlas));

    // The scene reader gives this scene no GI meshes of its own: the irradiance model is read.
    if (!m_gi_mesh) {
        QXC::Mesh3* geometry = GetMesh3Factory()->Create(kGiMeshName);
        auto* scene_geometry = dynamic_cast<Mesh3*>(geometry);
        // The tests run in this order: the file is read only into a scene geometry, and the upload
        // happens only after a complete read. On success the geometry joins the scene's list; on
        // any failure it is deleted below and m_gi_mesh stays null, so a later call tries again.
        if (scene_geometry && ReadIrradianceMesh(kIrradianceMeshFile, *geometry) == IrradianceMeshResult::kRead &&
            scene_geometry->UploadMesh(0)) {
            geometries.push_back(geometry);
            m_gi_mesh.reset(GetMeshFactory()->Create(kGiMeshName, nullptr, nullptr));
            if (m_gi_mesh) {
                m_gi_mesh->geometry = geometry;
                m_gi_mesh->CalculateStaticAABB();
            }
        } else {
            delete geometry;
        }
    }
    // The cast of a null m_gi_mesh is null too, so without an irradiance model the object's mesh
    // list is left as it is.
    if (auto* mesh = dynamic_cast<Mesh*>(m_gi_mesh.get()))
        gi.gi_meshes = {mesh};

    // The assignment replaces the probes, which leaves older pointers to them dangling.
    // UpdateProbes has to follow at once to hand out new ones. The limit is the one given to
    // Setup.
    m_probes = LoadProbes(m_gi2_data, limit);
    UpdateProbes(command_buffer);
}

// Both the global-illumination object and the rooms get the same pointer list, so the two agree on
// the probes after each rebuild.
void Scene5::UpdateProbes(uint32_t command_buffer)
{
    if (!m_global_illumination)
        return;
    const std::vector<QXC::EnvProbe*> probes = Pointers(m_probes);
    m_global_illumination->RebuildProbes(command_buffer, probes);
    RoomSetup::AssignEnvProbes(*this, probes);
}

void Scene5::UpdateGlobalIlluminationInputs()
{
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) || !m_global_illumination)
        return;
    GlobalIllumination& gi = *m_global_illumination;
    // The list is refilled each frame, so a light that was hidden or removed drops out without
    // further bookkeeping.
    gi.lights.clear();
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<Light*>(node);
            if (light && light->visible)
                gi.lights.push_back(light);
        }
    }
    gi.shadows = IsRenderSwitchOn(RenderSwitches::kShadows);
    // The colour is multiplied by its intensity here: a red of 0.5 at intensity 2 is handed over
    // as 1.0. With no environment the sky colour and scale of the frame before stay in force.
    if (const Environment* environment = GetEnvironment()) {
        const EnvironmentValues& values = environment->GetValues();
        gi.sky_color[0] = values.gi_sky_color.x * values.gi_sky_intensity;
        gi.sky_color[1] = values.gi_sky_color.y * values.gi_sky_intensity;
        gi.sky_color[2] = values.gi_sky_color.z * values.gi_sky_intensity;
        gi.sky_color[3] = 0.0f;
        gi.scale = values.gi_indirect_lighting_factor;
    }
}

// Direct light is evaluated first, then transferred to the atlas, and the SH step comes last. The
// two later steps share one probe list and the quad of m_shapes, so missing shapes stop the whole
// update.
void Scene5::UpdateGlobalIllumination(uint32_t command_buffer)
{
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) || !m_global_illumination || !m_shapes)
        return;
    GlobalIllumination& gi = *m_global_illumination;
    gi.EvaluateDirectLight(command_buffer);
    gi.TransferLightmapToAtlas(command_buffer, m_shapes->quad, m_visible.probes);
    gi.GenerateSh(command_buffer, m_shapes->quad, m_visible.probes);
}

void Scene5::TransitionGlobalIlluminationInputs()
{
    if (IsRenderSwitchOff(RenderSwitches::kGlobalIllumination) || !m_global_illumination)
        return;
    const GlobalIllumination& gi = *m_global_illumination;
    Transitions& transitions = Transitions::Get();
    transitions.TransitionTexture(gi.GetEnvmapAtlas(), NGL_SHADER_RESOURCE);
    // The SH data lives either in a texture or in a buffer, so only the one for the current mode
    // is moved to its new state.
    if (gi.IsTextureAtlasMode())
        transitions.TransitionTexture(gi.GetShAtlas(), NGL_SHADER_RESOURCE);
    else
        transitions.TransitionBuffer(gi.GetShBuffer(), NGL_SHADER_RESOURCE_READ_WRITE);
}

void Scene5::RenderProbesDebug(uint32_t command_buffer)
{
    // Either of the two debug switches is enough to draw the probes; both must be off to skip
    // them. The view camera is null until UpdateViewCamera has found one.
    if ((IsRenderSwitchOff(RenderSwitches::kProbeDebug) && IsRenderSwitchOff(RenderSwitches::kRenderProbesSh)) ||
        !m_global_illumination || !m_view_camera || !m_shapes)
        return;
    const int32_t viewport[4] = {0, 0, viewportWidth, viewportHeight};
    m_global_illumination->RenderProbes(command_buffer, viewport, *m_view_camera, m_shapes->sphere);
}

void Scene5::AddGlobalIlluminationReloadSteps(ShaderReloadSteps& steps)
{
    if (!m_global_illumination)
        return;
    // The steps capture the scene and look up m_global_illumination when they run, not here, so
    // the object must still exist at that time.
    steps.shader_registrations.push_back([this](ShaderFactory& factory) {
        m_global_illumination->RegisterShaders(factory);
    });
    steps.effect_reloads.push_back([this] { m_global_illumination->ReloadShaders(); });
}

void Scene5::WarmUpGlobalIllumination(uint32_t command_buffer)
{
    if (m_global_illumination && GetWarmupHelper())
        m_global_illumination->WarmUpGenerateSh(*GetWarmupHelper(), command_buffer);
}

}  // namespace VTRL

// Scene5's shadow maps: one VTRL::LightShadowMap per shadow-casting light name, each with a
// caster culler of its own over the shadow mesh filter (far plane on); the frame's shadow pass;
// the move of the visible lights' maps into the shader-read state; what the lighting passes bind.
#include <memory>
#include <string>

#include "light_shadow_binding.h"
#include "qxc/actor.h"
#include "qxc/light_shape.h"
#include "scene5/frustum_cull.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5.h"
#include "scene5/shader_reload.h"
#include "ngl/transitions/transitions.h"

namespace VTRL {

namespace {

constexpr int32_t kShaderRead = 6;

// The frustum culler behind a shadow map's caster seam.
class FrustumCasterCuller : public ShadowCasterCuller
{
public:
    // Scene and filter are passed on by address, so both must outlive the culler.
    FrustumCasterCuller(QXC::SceneHandler& scene, MeshFilter& filter) : m_cull(&scene, &filter)
    {
        m_cull.SetFarPlaneEnabled(true);
    }

    void Cull(const QXC::Camera& camera) override { m_cull.Cull(camera); }
    uint32_t GetVisibleActorCount() const override { return static_cast<uint32_t>(m_cull.visible_actor_count); }
    // Returns a reference, so an index out of range needs a real object to refer to: the static
    // empty vector. Callers can loop over the result without checking the index, and the reference
    // reflects the latest Cull.
    const std::vector<Mesh*>& GetBucket(int32_t bucket) const override
    {
        static const std::vector<Mesh*> kNone;
        return bucket >= 0 && static_cast<size_t>(bucket) < m_cull.buckets.size()
                   ? m_cull.buckets[static_cast<size_t>(bucket)]
                   : kNone;
    }

private:
    FrustumCull m_cull;
};

std::unique_ptr<ShadowCasterCuller> MakeCasterCuller(QXC::SceneHandler& scene, MeshFilter& filter)
{
    return std::make_unique<FrustumCasterCuller>(scene, filter);
}

// Lights that name the same foreign light yield the same string, as does that light itself if it
// names no other. This is how several lights come to share one map.
std::string SharedShadowName(const Light& light)
{
    return light.foreign_shadow_light_name.empty() ? light.GetName() : light.foreign_shadow_light_name;
}

bool CastsShadow(const Light& light)
{
    return light.shape && light.shape->castShadow;
}

}  // namespace

void Scene5::CreateShadowMaps()
{
    // The two helpers are passed as callbacks: one supplies the name for a light, the other makes
    // a new culler on each call, so cull results are not shared between maps.
    AssignShadowMaps(*this, m_shadow_mesh_filter.get(), shadowMapSize, SharedShadowName, MakeCasterCuller,
                     m_shadow_maps);
}

void Scene5::AddShadowMapReloads(ShaderReloadSteps& steps)
{
    // The steps capture raw map pointers while m_shadow_maps keeps ownership, so they must run
    // before the maps are recreated. Maps of another class add no steps.
    for (const auto& owned : m_shadow_maps) {
        if (auto* map = dynamic_cast<LightShadowMap*>(owned.get())) {
            steps.shader_registrations.push_back([map](ShaderFactory& factory) { map->RegisterShaders(&factory); });
            steps.effect_reloads.push_back([map] { map->ReloadShaders(); });
        }
    }
}

void Scene5::RenderShadowMaps(uint32_t command_buffer)
{
    if (IsRenderSwitchOff(RenderSwitches::kShadows) || IsWarmingUp())
        return;
    // The visible lights' maps are flagged first, so the flag is already set when the second loop
    // reaches Render.
    for (Light* light : m_visible.lights) {
        if (CastsShadow(*light) && light->GetShadowMap())
            light->GetShadowMap()->force_render = true;
    }
    // This loop walks the lights of all actors, not just the visible list. A light outside that
    // list still gets its Render call, but without the flag being set for it here.
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<Light*>(node);
            if (!light || !light->visible || !CastsShadow(*light))
                continue;
            if (auto* map = dynamic_cast<LightShadowMap*>(light->GetShadowMap()))
                map->Render(command_buffer);
        }
    }
}

void Scene5::TransitionVisibleShadowMaps()
{
    Transitions& transitions = Transitions::Get();
    // Neither the shadow switch nor castShadow is tested: any visible light that holds such a map
    // has it moved, since BindLightShadow would bind it just the same.
    for (const Light* light : m_visible.lights) {
        if (const auto* map = dynamic_cast<const LightShadowMap*>(light->GetShadowMap()))
            transitions.TransitionSubresources(map->GetAttachments(), kShaderRead);
    }
}

// Returns false and leaves out untouched when the light has no map of this class, so the caller
// must check the result before using the binding.
bool BindLightShadow(const Light& light, LightShadowBinding& out)
{
    const auto* map = dynamic_cast<const LightShadowMap*>(light.GetShadowMap());
    if (!map)
        return false;
    out.texture = map->GetTexture();
    out.matrix = map->GetShadowMatrix();
    // An omni map supplies the position it was rendered from and its far distance in w, so
    // cube_far = 20 gives (x, y, z, 20). Other maps use the light's world position with w = 1.
    const bool omni = map->kind == LightShadowMap::kOmni;
    out.light_position = QXC::Vector4(omni ? map->light_position : light.world_position, omni ? map->cube_far : 1.0f);
    return true;
}

}  // namespace VTRL

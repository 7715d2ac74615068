// Scene5's visible lists of the frame. The frustum culler, once it exists, fills them from its
// portal-culled results; until then every room's mesh list and every actor's meshes and lights
// are tested against the view frustum alone, and no irradiance probe is listed (the probes come
// from the global-illumination object).
#include <algorithm>
#include <set>

#include "qxc/actor.h"
#include "qxc/camera.h"
#include "qxc/light_shape.h"
#include "qxc/mesh.h"
#include "qxc/xroom.h"
#include "scene5/light.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5.h"

namespace VTRL {

namespace {

float DistanceSquared(const QXC::Vector3& a, const QXC::Vector3& b)
{
    const QXC::Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

void Scene5::CollectVisibleLists(const QXC::Camera& camera)
{
    for (auto& bucket : m_visible.buckets)
        bucket.clear();
    m_visible.lights.clear();
    m_visible.shaft_lights.clear();
    m_visible.near_probes.clear();
    m_visible.far_probes.clear();
    if (!m_main_mesh_filter)
        return;

    std::vector<RenderListEntry> entries[VisibleLists::kBucketCount];
    // Rooms share meshes that lie across them; each is listed once.
    std::set<QXC::Mesh*> seen;
    const auto consider = [&](QXC::Mesh* mesh) {
        if (!mesh || !seen.insert(mesh).second || !mesh->visible || !mesh->geometry || !mesh->currentMaterial || !camera.IsVisible(mesh->box))
            return;
        const int32_t bucket = m_main_mesh_filter->Filter(camera, mesh);
        if (bucket < 0 || bucket >= VisibleLists::kBucketCount)
            return;
        const QXC::Vector3 center = (mesh->box.min + mesh->box.max) * 0.5f;
        entries[bucket].push_back({mesh, DistanceSquared(center, camera.eye)});
    };
    for (size_t room = 0; room < rooms.size(); ++room) {
        for (QXC::Mesh* mesh : rooms[room]->meshes)
            consider(mesh);
        if (room < m_room_meshes.size()) {
            for (QXC::Mesh* mesh : m_room_meshes[room])
                consider(mesh);
        }
    }
    for (QXC::Actor* actor : actors) {
        for (QXC::Node* node : actor->meshes) {
            // Actors move: their boxes follow this frame's world transforms.
            auto* mesh = dynamic_cast<QXC::Mesh*>(node);
            if (mesh && mesh->geometry)
                mesh->CalculateStaticAABB();
            consider(mesh);
        }
        for (QXC::Node* node : actor->lights) {
            auto* light = dynamic_cast<Light*>(node);
            if (!light || !light->visible || !light->shape)
                continue;
            m_visible.lights.push_back(light);
            if (light->hasLightshaft)
                m_visible.shaft_lights.push_back(light);
        }
    }
    for (int32_t bucket = 0; bucket < VisibleLists::kBucketCount; ++bucket) {
        std::stable_sort(entries[bucket].begin(), entries[bucket].end(), m_main_mesh_filter->GetSortFunction(bucket));
        for (const RenderListEntry& entry : entries[bucket])
            m_visible.buckets[bucket].push_back(entry.mesh);
    }
}

}  // namespace VTRL

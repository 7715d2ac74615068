// Scene5's visible lists of the frame, from the main frustum culler's portal-culled results: the
// main mesh filter's buckets, the visible lights, the lights with light shafts and the visible
// irradiance probes, also split by the near plane for the irradiance volumes. The active camera
// then takes the depth range the culler measured.
#include <algorithm>

#include "qxc/camera.h"
#include "qxc/env_probe.h"
#include "scene5/frustum_cull.h"
#include "scene5/global_illumination.h"
#include "scene5/mesh.h"
#include "scene5/scene5.h"

namespace VTRL {

namespace {

// The culled probes as the volumes draw them, with their index in the GI object's probe list;
// none without the object.
void ListDrawnProbes(const std::vector<QXC::EnvProbe*>& culled, const GlobalIllumination* gi,
                     std::vector<IrradianceProbe>& drawn)
{
    if (!gi)
        return;
    for (const QXC::EnvProbe* probe : culled) {
        if (const int32_t index = gi->ProbeIndex(probe); index >= 0)
            drawn.push_back({index, probe->position, probe->halfExtent});
    }
}

}  // namespace

void Scene5::CollectVisibleLists(QXC::Camera& camera)
{
    for (auto& bucket : m_visible.buckets)
        bucket.clear();
    m_visible.lights.clear();
    m_visible.shaft_lights.clear();
    m_visible.probes.clear();
    m_visible.near_probes.clear();
    m_visible.far_probes.clear();
    if (!m_frustum_cull)
        return;

    m_frustum_cull->Cull(camera);
    AppendExtraVisibleMeshes();
    const size_t count = std::min<size_t>(m_frustum_cull->buckets.size(), VisibleLists::kBucketCount);
    for (size_t bucket = 0; bucket < count; ++bucket) {
        const std::vector<Mesh*>& culled = m_frustum_cull->buckets[bucket];
        m_visible.buckets[bucket].assign(culled.begin(), culled.end());
    }
    m_visible.lights = m_frustum_cull->lights;
    m_visible.shaft_lights = m_frustum_cull->shaft_lights;
    m_visible.probes = m_frustum_cull->probes;
    ListDrawnProbes(m_frustum_cull->probes_near, m_global_illumination.get(), m_visible.near_probes);
    ListDrawnProbes(m_frustum_cull->probes_far, m_global_illumination.get(), m_visible.far_probes);

    // The free camera keeps its fixed planes.
    if (m_free_camera)
        return;
    const float near_z = m_frustum_cull->GetNear();
    const float far_z = m_frustum_cull->GetFar() + kDepthRangeMargin;
    // A visible box touching the eye would give a zero near plane, which projects nothing; such
    // a frame keeps the camera's planes.
    if (near_z > 0.0f && far_z > near_z) {
        camera.SetNearFar(near_z, far_z);
        camera.Update();
    }
}

}  // namespace VTRL

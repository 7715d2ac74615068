// Scene5's visible lists of the frame, from the main frustum culler's portal-culled results: the
// main mesh filter's buckets, the visible lights and the lights with light shafts. The active
// camera then takes the depth range the culler measured. No irradiance probe is listed yet (the
// probes come from the global-illumination object).
#include <algorithm>

#include "qxc/camera.h"
#include "scene5/frustum_cull.h"
#include "scene5/mesh.h"
#include "scene5/scene5.h"

namespace VTRL {

void Scene5::CollectVisibleLists(QXC::Camera& camera)
{
    for (auto& bucket : m_visible.buckets)
        bucket.clear();
    m_visible.lights.clear();
    m_visible.shaft_lights.clear();
    m_visible.near_probes.clear();
    m_visible.far_probes.clear();
    if (!m_frustum_cull)
        return;

    m_frustum_cull->Cull(camera);
    const size_t count = std::min<size_t>(m_frustum_cull->buckets.size(), VisibleLists::kBucketCount);
    for (size_t bucket = 0; bucket < count; ++bucket) {
        const std::vector<Mesh*>& culled = m_frustum_cull->buckets[bucket];
        m_visible.buckets[bucket].assign(culled.begin(), culled.end());
    }
    m_visible.lights = m_frustum_cull->lights;
    m_visible.shaft_lights = m_frustum_cull->shaft_lights;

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

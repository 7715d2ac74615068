/*
 * Decides which render-list bucket a mesh goes into and how the entries of a bucket are ordered.
 * The main filter refreshes the mesh's per-frame values through Scene5Mesh::Update before it reads
 * them, so SetTime has to come before the filtering of a frame. The shadow filter needs just the
 * flags and the material and leaves the mesh unchanged.
 */
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "scene5/mesh_filter.h"
#include "scene5/scene5_mesh.h"

namespace VTRL {

namespace {

bool IsAlphaTested(const QXC::Mesh& mesh) { return mesh.currentMaterial->opacityMode == QXC::Material::OPACITY_ALPHA_TEST; }

}  // namespace

bool CompareNearToFar(const RenderListEntry& first, const RenderListEntry& second) { return first.distance < second.distance; }

bool CompareFarToNear(const RenderListEntry& first, const RenderListEntry& second) { return first.distance > second.distance; }

bool CompareShadowCasters(const RenderListEntry& first, const RenderListEntry& second)
{
    const bool first_tested = IsAlphaTested(*first.mesh);
    const bool second_tested = IsAlphaTested(*second.mesh);
    // When just one of the two is alpha-tested, distance does not count: an opaque caster at 5
    // goes before a tested one at 0.5.
    if (first_tested != second_tested)
        return second_tested;
    return first.distance < second.distance;
}

int32_t Scene5MainMeshFilter::Filter(const QXC::Camera& camera, QXC::Mesh* mesh)
{
    // Needs bit 0 and bit 2 together; flags 4 alone is still drawn. The shadow filter looks at bit
    // 0, so a mesh dropped here can still cast a shadow.
    if ((mesh->flags & 5u) == 5u)
        return -1;
    auto* scene_mesh = static_cast<Scene5Mesh*>(mesh);
    scene_mesh->Update(m_time_ms, camera);
    if (scene_mesh->dither_fade >= 1.0f)
        return -1;
    const QXC::Material& material = *mesh->currentMaterial;
    if (material.opacityMode == QXC::Material::OPACITY_ALPHA_TEST)
        return 2;
    if (material.opacityMode != QXC::Material::OPACITY_ALPHA_BLEND)
        return material.hasEmissive && scene_mesh->emissive_intensity > 0.0f ? 1 : 0;
    // Without an emissive material the intensity is not consulted, so even a negative value keeps
    // the mesh in bucket 3.
    return !material.hasEmissive || scene_mesh->emissive_intensity > 0.0f ? 3 : -1;
}

RenderListCompare Scene5MainMeshFilter::GetSortFunction(int32_t bucket) { return bucket == 3 ? CompareFarToNear : CompareNearToFar; }

int32_t Scene5ShadowMeshFilter::Filter(const QXC::Camera& /*camera*/, QXC::Mesh* mesh)
{
    const bool caster = (mesh->flags & 1u) != 0 || m_all_casters != 0;
    return caster && mesh->currentMaterial->opacityMode != QXC::Material::OPACITY_ALPHA_BLEND ? 0 : -1;
}

RenderListCompare Scene5ShadowMeshFilter::GetSortFunction(int32_t /*bucket*/) { return CompareShadowCasters; }

}  // namespace VTRL

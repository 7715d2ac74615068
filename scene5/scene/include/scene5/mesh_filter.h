// Mesh filters: for every mesh a culler finds visible, the filter picks the render-list bucket
// (or drops the mesh) and gives the order each bucket is sorted in. The main view sorts into four
// buckets (opaque, opaque emissive, alpha-tested, transparent), the shadow maps into one.
#pragma once

#include <cstdint>

namespace QXC {
class Camera;
class Mesh;
}  // namespace QXC

namespace VTRL {

// A render-list entry as the sort functions see it.
struct RenderListEntry
{
    QXC::Mesh* mesh = nullptr;
    // From the camera.
    float distance = 0.0f;
};

// True when the first entry goes before the second.
using RenderListCompare = bool (*)(const RenderListEntry& first, const RenderListEntry& second);

bool CompareNearToFar(const RenderListEntry& first, const RenderListEntry& second);
bool CompareFarToNear(const RenderListEntry& first, const RenderListEntry& second);
// Meshes whose material is not alpha-tested first, then by distance, nearest first.
bool CompareShadowCasters(const RenderListEntry& first, const RenderListEntry& second);

class MeshFilter
{
public:
    virtual ~MeshFilter() = default;
    // The bucket index, or -1 to drop the mesh.
    virtual int32_t Filter(const QXC::Camera& camera, QXC::Mesh* mesh) = 0;
    virtual int32_t GetBucketCount() = 0;
    virtual RenderListCompare GetSortFunction(int32_t bucket) = 0;
};

// The main view's filter. Filter expects a VTRL::Scene5Mesh with a current material and updates
// its per-frame values.
class Scene5MainMeshFilter : public MeshFilter
{
public:
    void SetTime(uint32_t time_ms) { m_time_ms = time_ms; }

    int32_t Filter(const QXC::Camera& camera, QXC::Mesh* mesh) override;
    int32_t GetBucketCount() override { return 4; }
    // Bucket 3 (transparent) back to front, the others front to back.
    RenderListCompare GetSortFunction(int32_t bucket) override;

private:
    uint32_t m_time_ms = 0;
};

// The shadow maps' filter: meshes flagged as casters (or all, with the all-casters flag) whose
// material is not transparent. Expects a mesh with a current material.
class Scene5ShadowMeshFilter : public MeshFilter
{
public:
    void SetAllCasters(int32_t all_casters) { m_all_casters = all_casters; }

    int32_t Filter(const QXC::Camera& camera, QXC::Mesh* mesh) override;
    int32_t GetBucketCount() override { return 1; }
    RenderListCompare GetSortFunction(int32_t bucket) override;

private:
    int32_t m_all_casters = 0;
};

}  // namespace VTRL

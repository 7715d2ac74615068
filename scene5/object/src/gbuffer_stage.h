// The scene's mesh draws: the G-buffer buckets, the sky, the emissive and the transparent meshes
// through one mesh-list pass, which owns the meshes' draw records, with the values every list
// reads of the frame (the previous view-projection, the level-of-detail distances, the texture
// density, the wireframe value, the motion blur's velocity values and the slot textures).
// Everything runs on the test's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "qxc/vector.h"
#include "scene5/mesh_list_pass.h"
#include "scene5/scene5.h"

namespace VTRL {

class GBufferStage
{
public:
    explicit GBufferStage(Scene5& scene);

    // Resolves the meshes' draw records ahead of their first draw.
    void Resolve(const std::vector<QXC::Mesh*>& meshes);
    // The list into the job seen from the camera; the velocity values may be null.
    void RenderMeshList(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                        int32_t shader_override, const QXC::Vector4* velocity_parameters);
    // Bucket 1 again with the emissive shader, where the depth is equal.
    void RenderEmissive(uint32_t job, const QXC::Vector4* velocity_parameters);

    // What the G-buffer shaders read as "debug_wireframe_mode": 1 during the wireframe draw.
    void SetWireframeValue(float value) { m_wireframe_value = value; }
    float GetWireframeValue() const { return m_wireframe_value; }
    const MeshDrawRecords& Records() const { return m_pass.Records(); }

private:
    Scene5& m_scene;
    MeshListPass m_pass;
    float m_wireframe_value = 0.0f;
};

}  // namespace VTRL

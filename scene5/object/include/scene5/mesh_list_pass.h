// The mesh draws of the G-buffer, sky, emissive and transparent stages: each mesh of a list at
// its level of detail, with its material's textures and cull mode and its material's shader
// variant, read from the mesh's draw record, which the pass owns. Everything runs on the test's
// thread.
#pragma once

#include <cstdint>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"
#include "scene5/mesh_draw_records.h"

namespace QXC {
class Camera;
class Mesh;
}

namespace VTRL {

class MeshListPass
{
public:
    // What the scene hands every list besides the camera; the pointers must outlive Record.
    struct Inputs
    {
        const QXC::Matrix4x4* previous_view_projection = nullptr;
        // The squared distances past which levels 1 and 2 are drawn (x, y).
        QXC::Vector4 lod_distances_squared;
        // "min_ideal_max_texture_density" (x, y, z).
        QXC::Vector4 texture_density;
        // "debug_wireframe_mode".
        float wireframe_value = 0.0f;
        // Null without the motion blur.
        const QXC::Vector4* velocity_parameters = nullptr;
        const uint32_t* debug_mip_texture = nullptr;
        // Given for a material's empty texture slots, the normal slot's flat normal apart.
        uint32_t empty_slot_texture = 0;
        uint32_t flat_normal_texture = 0;
        // Switch 26: the culler marks of the meshes that have them.
        bool colorize_shadow_casters = false;
    };

    // One draw per mesh of the list into the job, seen from the camera; a mesh without a
    // material, or at a level whose geometry is not the scene's, draws nothing. A shader
    // override of -1 draws every mesh with its material's code; a mesh whose material is not a
    // scene material then draws nothing.
    void Record(uint32_t job, const QXC::Camera& camera, const std::vector<QXC::Mesh*>& meshes,
                int32_t shader_override, const Inputs& inputs);
    // Resolves the meshes' records ahead of their first draw.
    void Resolve(const std::vector<QXC::Mesh*>& meshes);

    const MeshDrawRecords& Records() const { return m_records; }

private:
    MeshDrawRecords m_records;
};

}  // namespace VTRL

// Scene geometry in graphics-layer buffers: VTRL::Mesh3 turns the per-attribute arrays of a
// QXC::Mesh3 into one interleaved vertex buffer, optionally a slimmer one for shadow casting,
// and a 16-bit index buffer. The graphics layer owns the buffers; the ids are forgotten at
// destruction. Used on the thread that owns the graphics context.
#pragma once

#include <cstdint>
#include <string>

#include "ngl/ngl_descriptors.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"

namespace VTRL {

class Mesh3 : public QXC::Mesh3
{
public:
    // Flags of UploadMesh.
    static constexpr uint32_t kShadowBuffer = 1;  // build a separate shadow-casting buffer
    static constexpr uint32_t kShadowTexCoords = 2;  // ... that carries texture coordinates 0

    // Attribute selection of UploadVertexBuffer. Selected attributes are written in this order,
    // tightly packed: position "in_position" (3 floats), texture sets 0-3 "in_texcoord<n>_"
    // (2 floats each), "in_normal", "in_tangent", "in_color" (3 floats each), then bone indices
    // "in_bone_index" (4 floats from the 4 index bytes) and weights "in_bone_weight" (4 floats).
    enum Attribute : uint32_t {
        kPosition = 1u << 0,
        kTexCoord0 = 1u << 1,
        kTexCoord1 = 1u << 2,
        kTexCoord2 = 1u << 3,
        kTexCoord3 = 1u << 4,
        kNormal = 1u << 5,
        kTangent = 1u << 6,
        kColor = 1u << 7,
        kBones = 1u << 8,  // indices and weights together
    };

    explicit Mesh3(const std::string& name);
    ~Mesh3() override;

    // Full vertex buffer (position; normal, tangent, texture set 0 and bones when present), the
    // shadow buffer when `flags` has kShadowBuffer (position; texture set 0 when present and
    // kShadowTexCoords is set; bones when present), else shadow_vertex_buffer = vertex_buffer,
    // then the index buffer from index list 0. On success records index_count and releases the
    // CPU copies of index list 0, positions, normals, tangents, colours, the texture sets and
    // bone weights. Every failure is logged with the mesh name and returns false; the CPU arrays
    // are then kept, and buffers made before the failure stay in the graphics layer.
    bool UploadMesh(uint32_t flags);
    // Interleaves the selected attributes of every position into a vertex buffer written to
    // `id` (0 creates, another id rebuilds). A per-vertex array shorter than the positions reads
    // as zeros past its end. False, logged, without positions; else GenVertexBuffer's result.
    bool UploadVertexBuffer(uint32_t selection, uint32_t& id);
    // The layout UploadVertexBuffer builds for the selection on this mesh's arrays.
    static NGL_vertex_descriptor Layout(uint32_t selection);

    uint32_t index_count = 0;
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    // Equal to vertex_buffer when the mesh has no separate shadow buffer.
    uint32_t shadow_vertex_buffer = 0;
};

// The geometry factory of the scene: every geometry it makes is a VTRL::Mesh3 with no buffers.
class Mesh3Factory : public QXC::Mesh3Factory
{
public:
    QXC::Mesh3* Create(const std::string& name) override;
};

}  // namespace VTRL

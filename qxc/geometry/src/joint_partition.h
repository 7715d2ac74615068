#pragma once
// Working record of the joint split: the triangles of a skinned geometry that together use at
// most a given number of joints.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qxc/vector.h"

namespace QXC {

// One vertex as the split copies it.
struct SkinVertex {
    Vector2 texCoord;
    Vector3 position;
    Vector3 normal;
    Vector3 tangent;
    Vector4 weights{0.0f, 0.0f, 0.0f, 0.0f};
    std::uint16_t joints[4] = {0, 0, 0, 0};
};

struct JointPartition {
    static constexpr std::uint16_t kAbsentJoint = 0xFFFF;

    // Takes the triangle when the joints its positive weights name, added to the partition's,
    // stay within the limit.
    bool TryAddTriangle(const SkinVertex (&vertices)[3], const std::uint32_t (&sources)[3], unsigned jointLimit);
    // Reuses the local number of a vertex already taken; otherwise appends the vertex with its
    // non-zero-weight joints renumbered to positions in the partition's joint list.
    void AddVertex(const SkinVertex& vertex, std::uint32_t source);

    std::vector<std::uint16_t> joints;  // source joint numbers, in first-use order
    std::vector<SkinVertex> vertices;
    std::vector<std::uint16_t> indices;  // local vertex numbers
    std::unordered_map<std::uint32_t, std::uint16_t> localNumbers;
};

} // namespace QXC

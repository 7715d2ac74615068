// The scene's mesh node: a QXC::Mesh with the per-culler bookkeeping that the frustum cullers
// write and the mesh drawing reads, and the centre of its box for the level-of-detail choice.
// Lives as a node of its scene; used from the test thread only.
#pragma once

#include <cstdint>
#include <string>

#include "qxc/mesh.h"
#include "qxc/vector.h"

namespace VTRL {

class Mesh : public QXC::Mesh
{
public:
    // One slot per frustum-culler instance.
    static constexpr int kMaxCullers = 64;

    Mesh(const std::string& name, QXC::Node* parent, QXC::Object* user_data);
    ~Mesh() override;

    // center = min + (max - min) * 0.5 of the node's box, per axis; (0, 0, 0) while the box is
    // empty (any min above its max). Called once the box is known.
    void UpdateCenter();

    QXC::Vector3 center;
    // Culler instance i writes its cull counter into entry i when it tested the mesh.
    uint32_t cull_stamps[kMaxCullers] = {};
    // All (0, 0, 0, 1) at construction; culler instance i (i >= 2) sets x of entry i - 1 to 1
    // when it accepts the mesh, and nothing clears it. Handed to shaders as "debug_frusum_ids".
    QXC::Vector4 frustum_marks[kMaxCullers];
};

}  // namespace VTRL

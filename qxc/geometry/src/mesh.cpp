/*
 * Implements the mesh node's labels, material choice and world-space box, and the default factory
 * for such nodes. The box is a snapshot of the vertices under world transform 0, so it has to be
 * calculated again after either changes.
 */
#include "qxc/mesh.h"

#include <algorithm>

#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"

namespace QXC {

namespace {

constexpr float kMinimumHalfSize = 0.01f;

} // namespace

Mesh::Mesh(const std::string& name, Node* parent, Object* userData) : Node(name, OBJECT_MESH_NODE, parent, userData) {}

void Mesh::SetLabel(const std::string& label) {
    label_ += "|" + label;
}

void Mesh::SetMaterials(Material* material0, Material* material1) {
    materials[0] = material0;
    materials[1] = material1;
    currentMaterial = material0;
}

void Mesh::SelectMaterial(int i) {
    // Any other number leaves the current material as it was.
    if (i == 0 || i == 1) {
        currentMaterial = materials[i];
    }
}

void Mesh::CalculateStaticAABB() {
    box = AABB();
    centre = Vector3();
    if (!geometry || geometry->positions.empty()) {
        return;
    }
    Vector3 sum;
    for (const Vector3& p : geometry->positions) {
        const Vector3 w = worldTransforms[0].TransformPoint(p);
        box.Merge(w);
        sum += w;
    }
    centre = sum / static_cast<float>(geometry->positions.size());
    float* mins[3] = {&box.min.x, &box.min.y, &box.min.z};
    float* maxs[3] = {&box.max.x, &box.max.y, &box.max.z};
    // Widens thin axes about their middle: an axis running from 2 to 2 has half size 0, raised to
    // 0.01, and becomes 1.99 to 2.01.
    for (int axis = 0; axis < 3; ++axis) {
        float half = 0.5f * (*maxs[axis] - *mins[axis]);
        const float middle = *mins[axis] + half;
        half = std::max(half, kMinimumHalfSize);
        *mins[axis] = middle - half;
        *maxs[axis] = middle + half;
    }
}

Mesh* DefaultMeshNodeFactory::Create(const std::string& name, Node* parent, Object* userData) {
    return new Mesh(name, parent, userData);
}

} // namespace QXC

#pragma once
// A scene node that places geometry in the world: up to three levels of detail, its materials
// and a world-space box. It owns none of the objects it refers to.

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/aabb.h"
#include "qxc/node.h"
#include "qxc/vector.h"

namespace QXC {

class Material;
class MergedMeshGroup;
class Mesh3;
class XRoom;
struct MeshInstanceGroup;

class Mesh : public Node {
public:
    // A node of the mesh type with an empty box and every reference null.
    Mesh(const std::string& name, Node* parent, Object* userData);
    // The same with an empty name, no parent and no user data.
    Mesh() : Mesh(std::string(), nullptr, nullptr) {}

    // Appends "|" + label, so labels accumulate behind the name.
    void SetLabel(const std::string& label) override;

    // Stores both and draws with material 0.
    void SetMaterials(Material* material0, Material* material1);
    // Draws with material i (0 or 1).
    void SelectMaterial(int i);
    // Box and centre of the current geometry under world transform 0, at least 0.02 wide on
    // every axis. Without geometry or vertices the box is empty and the centre 0.
    void CalculateStaticAABB();

    std::uint32_t reserved0 = 0;
    AABB box;
    // From the scene's mesh-flag file.
    std::uint32_t flags = 0;
    // Mean of the world-space vertex positions.
    Vector3 centre;
    // Drawn and used for the box.
    Mesh3* geometry = nullptr;
    Mesh3* geometryLevels[3] = {nullptr, nullptr, nullptr};
    Material* currentMaterial = nullptr;
    std::string reservedText;
    // Read by the scene engine only.
    std::int64_t engineId = -1;
    Vector3 engineColor;
    std::int32_t envMapIndex = 0;
    Material* materials[2] = {nullptr, nullptr};
    XRoom* room = nullptr;
    std::uint32_t reserved1 = 0;
    MeshInstanceGroup* instanceGroup = nullptr;
    // Room culling of the earlier scenes: the cull pass that last judged the mesh.
    std::int32_t frameMark = 0;
    // The earlier scenes' merged group that draws this mesh (not owned), the mesh's member
    // number in it and the first index of its range in index buffers 0 and 1.
    MergedMeshGroup* mergedGroup = nullptr;
    std::uint32_t mergedMember = 0;
    std::uint32_t mergedFirstIndex[2] = {0, 0};
};

// Mesh nodes drawn with the same geometry and material; filled by the room reader.
struct MeshInstanceGroup {
    Mesh3* geometry = nullptr;
    Material* material = nullptr;
    std::uint64_t engineValues[3] = {0, 0, 0};
    std::vector<Mesh*> members;  // not owned
    std::uint32_t reserved = 0;
    std::int32_t engineIndex = -1;
    // Room culling of the earlier scenes: the cull pass that last opened the group, and the
    // members that pass found visible (not owned).
    std::int32_t frameMark = 0;
    std::vector<Mesh*> visibleMembers;
};

} // namespace QXC

#pragma once
// Every copy of one geometry merged into one mesh: the merged geometry holds one transformed
// copy of the template per member with a fixed index range per member, and each frame only the
// visible members' ranges hold indices (the others are zero, degenerate triangles), so the
// merged mesh is always drawn with the full index count. The scene owns its groups. Test
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

namespace QXC {

class Mesh;

class MergedMeshGroup {
public:
    // With a new merged mesh (owned) that has no geometry yet.
    MergedMeshGroup();
    ~MergedMeshGroup();
    MergedMeshGroup(const MergedMeshGroup&) = delete;
    MergedMeshGroup& operator=(const MergedMeshGroup&) = delete;

    // Turns the merged mesh's geometry (the template) into one copy per member, positions moved
    // by each member's world transform 0, indices offset by the member's first vertex, second
    // texture coordinates packed into a grid of cells, one per member; records each member's
    // number and first indices. Once, after loading. False, logged, with the geometry left as
    // the template, when the copies would need vertex numbers past 16 bits or there is no
    // template.
    bool Build();
    // After the visibility pass filled the visible members and the current visibility bytes:
    // when they differ from the last update, the current index lists get the visible members'
    // ranges and zeros elsewhere. The current bytes are cleared either way.
    void UpdateIndices();
    // Whether the last update changed the current index lists.
    bool IsChanged() const { return changed; }

    // Index buffers 0 and 1 of every member, as built.
    std::vector<std::uint16_t> fullIndices[2];
    // What is drawn: the visible members' ranges, zeros elsewhere.
    std::vector<std::uint16_t> currentIndices[2];
    // Indices per member in each index buffer.
    std::uint32_t indexCounts[2] = {0, 0};
    // Filled by the visibility pass each frame; not owned.
    std::vector<Mesh*> visibleMembers;
    // Every copy in member order; not owned.
    std::vector<Mesh*> members;
    std::unique_ptr<Mesh> mergedMesh;
    // One byte per member, non-zero = visible.
    std::vector<std::uint8_t> previousVisibility;
    std::vector<std::uint8_t> currentVisibility;
    bool changed = false;
};

} // namespace QXC

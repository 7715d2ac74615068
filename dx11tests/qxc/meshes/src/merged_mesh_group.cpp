/*
 * Builds one large geometry out of copies of a template and then switches single copies on and off
 * by rewriting index lists of constant length. Build has to run first, once the members' world
 * transforms are set: it sizes the visibility bytes and stores in each member where its index
 * range starts. UpdateIndices reads those starts every frame. It decides from the visibility bytes
 * whether to do anything but copies ranges for visibleMembers, so the visibility pass must fill
 * both with the same members.
 */
#include "dx11tests/merged_mesh_group.h"

#include <algorithm>
#include <cmath>

#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/os.h"

namespace QXC {

namespace {

// Indices run from 0 to 65535, so exactly 65536 vertices still fit.
constexpr std::size_t kVertexLimit = 65536;
constexpr int kAtlasSet = 1;

// Replaces the array by `copies` copies of the template.
template <typename T>
void Repeat(std::vector<T>& array, const std::vector<T>& source, std::size_t copies) {
    // `source` must be a separate vector: if it were the array itself, this line would empty it
    // before it is copied. An empty source leaves the array empty.
    array.clear();
    array.reserve(source.size() * copies);
    for (std::size_t i = 0; i < copies; ++i) {
        array.insert(array.end(), source.begin(), source.end());
    }
}

// The smallest power of two greater than the integer square root of the count.
std::size_t AtlasCells(std::size_t count) {
    // The result is greater than the root, so cells * cells always exceeds the count and each
    // member finds a cell. A count of 3 has root 1 and gives 2; a count of 4 has root 2 and
    // already gives 4.
    const auto root = static_cast<std::size_t>(std::sqrt(static_cast<double>(count)));
    std::size_t cells = 1;
    while (cells <= root) {
        cells *= 2;
    }
    return cells;
}

} // namespace

MergedMeshGroup::MergedMeshGroup() : mergedMesh(std::make_unique<Mesh>()) {}

// Defined here because the header only declares Mesh, and destroying the unique_ptr needs the full
// type.
MergedMeshGroup::~MergedMeshGroup() = default;

bool MergedMeshGroup::Build() {
    const std::size_t count = members.size();
    // Sized before any of the early returns, so the visibility pass can write one byte per member
    // even when the build is refused.
    previousVisibility.assign(count, 0);
    currentVisibility.assign(count, 0);
    Mesh3* geometry = mergedMesh->geometry;
    if (!geometry) {
        if (g_os) {
            g_os->Log("MergedMeshGroup::Build: no template geometry");
        }
        return false;
    }
    for (int level = 0; level < 2; ++level) {
        // Stored before the size check, so a refused build leaves the template's own lists here.
        // indexCounts keeps these lengths as the share of one member.
        fullIndices[level] = geometry->indexBuffers[level];
        currentIndices[level] = geometry->indexBuffers[level];
        indexCounts[level] = static_cast<std::uint32_t>(geometry->indexBuffers[level].size());
    }
    const std::size_t vertexCount = geometry->positions.size();
    if (vertexCount * count > kVertexLimit) {
        if (g_os) {
            g_os->Log("MergedMeshGroup::Build: %zu copies of %zu vertices of %s exceed 16-bit indices", count,
                      vertexCount, geometry->name.c_str());
        }
        return false;
    }

    // The template's eight attribute arrays and two index lists, copied before they are repeated.
    std::vector<Vector3>* vectorArrays[4] = {&geometry->positions, &geometry->normals, &geometry->tangents,
                                             &geometry->colors};
    // Copied by value because Repeat clears the arrays it fills.
    const std::vector<Vector2> texCoords[4] = {geometry->texCoords[0], geometry->texCoords[1],
                                               geometry->texCoords[2], geometry->texCoords[3]};
    const std::vector<Vector3> vectors[4] = {*vectorArrays[0], *vectorArrays[1], *vectorArrays[2], *vectorArrays[3]};
    const std::vector<std::uint16_t> indices[2] = {geometry->indexBuffers[0], geometry->indexBuffers[1]};
    for (int k = 0; k < 4; ++k) {
        Repeat(geometry->texCoords[k], texCoords[k], count);
        Repeat(*vectorArrays[k], vectors[k], count);
    }
    for (int level = 0; level < 2; ++level) {
        Repeat(geometry->indexBuffers[level], indices[level], count);
    }
    const std::vector<Vector3>& positions = vectors[0];

    const std::size_t cells = AtlasCells(count);
    const std::size_t atlasLength = texCoords[kAtlasSet].size();
    for (std::size_t i = 0; i < count; ++i) {
        Mesh& member = *members[i];
        const Matrix4x4& world = member.worldTransforms[0];
        // Only positions are transformed. Normals and tangents stay as in the template, also for
        // members that are rotated.
        for (std::size_t v = 0; v < vertexCount; ++v) {
            geometry->positions[i * vertexCount + v] = world.TransformPoint(positions[v]);
        }
        // Fits in 16 bits because the last copy starts at least one copy's length below the limit
        // checked above.
        const auto offset = static_cast<std::uint16_t>(i * vertexCount);
        for (int level = 0; level < 2; ++level) {
            const std::size_t length = indices[level].size();
            for (std::size_t k = 0; k < length; ++k) {
                std::uint16_t& index = geometry->indexBuffers[level][i * length + k];
                index = static_cast<std::uint16_t>(index + offset);
            }
            member.mergedFirstIndex[level] = static_cast<std::uint32_t>(i * length);
        }
        member.mergedMember = static_cast<std::uint32_t>(i);

        // Cells are filled row by row. For three members there are 2 cells a side, so member 2
        // gets column 0, row 1, and its coordinate (1, 1) becomes ((1 + 0) / 2, (1 + 1) / 2) =
        // (0.5, 1).
        const auto column = static_cast<float>(i % cells);
        const auto row = static_cast<float>(i / cells);
        const auto scale = static_cast<float>(cells);
        // Runs over the set's own length, which may differ from the vertex count or be zero when
        // the set was dropped.
        for (std::size_t k = 0; k < atlasLength; ++k) {
            Vector2& uv = geometry->texCoords[kAtlasSet][i * atlasLength + k];
            uv = Vector2((uv.x + column) / scale, (uv.y + row) / scale);
        }
    }

    for (int level = 0; level < 2; ++level) {
        // Replaces the template lists stored at the start with the merged ones, whose indices now
        // include the vertex offsets.
        fullIndices[level] = geometry->indexBuffers[level];
        currentIndices[level] = geometry->indexBuffers[level];
    }
    return true;
}

void MergedMeshGroup::UpdateIndices() {
    if (currentVisibility == previousVisibility) {
        changed = false;
        // The next visibility pass only sets bytes, so they must be back at zero before it runs.
        std::fill(currentVisibility.begin(), currentVisibility.end(), 0);
        return;
    }
    for (int level = 0; level < 2; ++level) {
        std::vector<std::uint16_t>& current = currentIndices[level];
        const std::vector<std::uint16_t>& full = fullIndices[level];
        current.assign(full.size(), 0);
        for (const Mesh* member : visibleMembers) {
            const std::size_t first = member->mergedFirstIndex[level];
            // Cut at the end of the list, because after a refused build the lists hold one copy
            // only, however many members there are.
            const std::size_t last = std::min<std::size_t>(first + indexCounts[level], full.size());
            if (first < last) {
                // A range goes to the same place it has in the full list, so its position and the
                // list's length never change.
                std::copy(full.begin() + static_cast<std::ptrdiff_t>(first),
                          full.begin() + static_cast<std::ptrdiff_t>(last),
                          current.begin() + static_cast<std::ptrdiff_t>(first));
            }
        }
    }
    // Must come before the bytes are cleared, or the next comparison would be against zeros.
    previousVisibility = currentVisibility;
    std::fill(currentVisibility.begin(), currentVisibility.end(), 0);
    changed = true;
}

} // namespace QXC

/*
 * Splits a skinned mesh into parts so that the joints used by one part can be kept within a limit.
 * Triangles are read from index buffer 0, gathered into partitions, and each partition that holds
 * geometry is then written into a mesh obtained from the factory. The source mesh is only read;
 * new parts are appended to the caller's list.
 */
#include <cstdio>

#include "joint_partition.h"
#include "qxc/mesh3.h"
#include "qxc/mesh_factory.h"
#include "qxc/os.h"

namespace QXC {

namespace {

constexpr float kSplitLodThreshold = 100.0f;

// Lets optional arrays be empty or short: a missing element reads as a default value.
template <typename T>
T At(const std::vector<T>& array, std::size_t i) {
    return i < array.size() ? array[i] : T();
}

SkinVertex CopyVertex(const Mesh3& mesh, std::uint32_t v) {
    SkinVertex out;
    out.texCoord = At(mesh.texCoords[0], v);
    // Read without a check, so the caller has to make sure that v is below the position count.
    out.position = mesh.positions[v];
    out.normal = At(mesh.normals, v);
    out.tangent = At(mesh.tangents, v);
    if (v < mesh.jointWeights.size()) {
        out.weights = mesh.jointWeights[v];
    }
    for (std::size_t i = 0; i < 4; ++i) {
        // Joint numbers are stored four per vertex: vertex 3 owns elements 12 to 15.
        out.joints[i] = At(mesh.jointIndices, std::size_t{v} * 4 + i);
    }
    return out;
}

void FillPart(Mesh3& part, const Mesh3& source, const JointPartition& partition) {
    part.ResizeSkinPalettes();
    for (std::uint16_t joint : partition.joints) {
        // A joint number past the source list still takes a slot, as null, so the joints after it
        // keep their place in the partition's order.
        part.joints.push_back(joint < source.joints.size() ? source.joints[joint] : nullptr);
    }
    for (const SkinVertex& v : partition.vertices) {
        part.texCoords[0].push_back(v.texCoord);
        part.positions.push_back(v.position);
        part.normals.push_back(v.normal);
        part.tangents.push_back(v.tangent);
        part.jointWeights.push_back(v.weights);
        for (std::uint16_t joint : v.joints) {
            // The mesh stores joint numbers in one byte, so just the low eight bits are kept.
            part.jointIndices.push_back(static_cast<std::uint8_t>(joint & 0xFF));
        }
    }
    part.indexBuffers[0] = partition.indices;
    part.BuildLOD(kSplitLodThreshold);
}

} // namespace

void Mesh3::SplitByJointLimit(Mesh3Factory* factory, std::vector<Mesh3*>& output, unsigned jointLimit) {
    std::vector<JointPartition> partitions;
    const std::vector<std::uint16_t>& indices = indexBuffers[0];
    const std::size_t vertexCount = positions.size();
    // One or two leftover indices at the end do not form a triangle and are skipped.
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t sources[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (sources[0] >= vertexCount || sources[1] >= vertexCount || sources[2] >= vertexCount) {
            continue;
        }
        const SkinVertex triangle[3] = {CopyVertex(*this, sources[0]), CopyVertex(*this, sources[1]),
                                        CopyVertex(*this, sources[2])};
        bool taken = false;
        // First fit: the earliest partition that accepts the triangle gets it, so the result
        // depends on triangle order.
        for (JointPartition& partition : partitions) {
            if (partition.TryAddTriangle(triangle, sources, jointLimit)) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            // Kept even when it refuses the triangle, which is then dropped.
            partitions.emplace_back();
            partitions.back().TryAddTriangle(triangle, sources, jointLimit);
        }
    }
    for (std::size_t p = 0; p < partitions.size(); ++p) {
        const JointPartition& partition = partitions[p];
        if (partition.vertices.empty() || partition.indices.empty()) {
            continue;
        }
        char suffix[64];
        // The number is the partition's place in the list, counting skipped ones, so names can
        // have gaps. The third partition at a limit of 40 ends in "_2_joints_40".
        std::snprintf(suffix, sizeof suffix, "_%u_joints_%u", static_cast<unsigned>(p), jointLimit);
        const std::string partName = name + suffix;
        Mesh3* part = factory ? factory->Create(partName) : nullptr;
        if (!part) {
            if (g_os) {
                g_os->Log("!!!error: geometry factory returned no object for %s", partName.c_str());
            }
            // A part that cannot be created is left out and the remaining ones are still built.
            continue;
        }
        FillPart(*part, *this, partition);
        output.push_back(part);
    }
}

} // namespace QXC

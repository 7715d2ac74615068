#pragma once
// Test and scene-data support: the bytes of binary geometry files, their "_color" companion
// files, level-of-detail caches and bezier patch files, from a readable description. Numbers
// are little-endian as the files store them.
//
//   QXC::Testing::GeometryFixture quad;
//   quad.indices = {0, 1, 2, 0, 2, 3};
//   quad.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
//   folder.Write("meshes/quad", QXC::Testing::MakeGeometryFile(quad));

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/vector.h"

namespace QXC::Testing {

struct JointInfluence {
    std::string joint;
    float weight = 0.0f;
};

struct GeometryFixture {
    // The vertex count is the number of positions unless set here.
    std::int64_t vertexCount = -1;
    std::vector<std::uint16_t> indices;
    std::vector<Vector3> positions;
    // Each per-vertex array is written for every vertex: missing entries as zeros.
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<Vector2> texCoords0;
    // Not skinned: texture set 1. Skinned (`skinned` set): one influence list per vertex.
    std::vector<Vector2> texCoords1;
    bool skinned = false;
    std::vector<std::vector<JointInfluence>> influences;
    // Written after the rest when not empty.
    std::vector<Vector3> trailingColours;
};

// The geometry file.
std::string MakeGeometryFile(const GeometryFixture& geometry);
// The companion file (geometry name + "_color"): the colours alone.
std::string MakeColourFile(const std::vector<Vector3>& colours);
// A level-of-detail cache (geometry name + ".lod"): the index count, then the indices.
std::string MakeLodCache(const std::vector<std::uint16_t>& indices);
// A bezier patch file: counts, indices, positions.
std::string MakeBezierPatchFile(const std::vector<std::uint16_t>& indices, const std::vector<Vector3>& positions);

} // namespace QXC::Testing

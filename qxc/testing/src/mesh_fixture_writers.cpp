/*
 * Builds the geometry files by appending raw values to a string, with counts ahead of the arrays
 * they measure. The colour file has no count, so its length must be known from elsewhere.
 * Per-vertex arrays are padded or cut to a single vertex count, which keeps the offsets of later
 * sections predictable.
 */
#include "qxc/testing/mesh_fixture_writers.h"

#include <cstring>

namespace QXC::Testing {

namespace {

// The host is little-endian like the files.
template <typename T>
void Append(std::string& out, const T& value) {
    // Copies the value's memory as it is, so T must be trivially copyable. Vectors are passed
    // component by component, which keeps any padding out of the file.
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void AppendU32(std::string& out, std::uint64_t value) {
    Append(out, static_cast<std::uint32_t>(value));
}

// Past the end this gives a default value, which supplies the padding for short arrays and an
// empty list for missing influences.
template <typename T>
T At(const std::vector<T>& values, std::size_t i) {
    return i < values.size() ? values[i] : T();
}

void AppendVectors(std::string& out, const std::vector<Vector3>& values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3 v = At(values, i);
        Append(out, v.x);
        Append(out, v.y);
        Append(out, v.z);
    }
}

void AppendVectors(std::string& out, const std::vector<Vector2>& values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Vector2 v = At(values, i);
        Append(out, v.x);
        Append(out, v.y);
    }
}

void AppendIndices(std::string& out, const std::vector<std::uint16_t>& indices) {
    for (std::uint16_t index : indices) {
        Append(out, index);
    }
}

} // namespace

std::string MakeGeometryFile(const GeometryFixture& g) {
    // Zero counts as set. With three positions, a count of 4 adds a zero position and a count of 2
    // drops the last.
    const std::size_t vertices = g.vertexCount >= 0 ? static_cast<std::size_t>(g.vertexCount) : g.positions.size();
    std::string out;
    AppendU32(out, vertices);
    AppendU32(out, g.indices.size());
    AppendIndices(out, g.indices);
    AppendVectors(out, g.positions, vertices);
    AppendVectors(out, g.normals, vertices);
    AppendVectors(out, g.tangents, vertices);
    AppendVectors(out, g.texCoords0, vertices);
    AppendU32(out, g.skinned ? 1 : 0);
    if (!g.skinned) {
        AppendVectors(out, g.texCoords1, vertices);
    } else {
        // A vertex without influences still writes its count of 0, which keeps later vertices in
        // step.
        for (std::size_t i = 0; i < vertices; ++i) {
            const std::vector<JointInfluence> influences = At(g.influences, i);
            AppendU32(out, influences.size());
            for (const JointInfluence& influence : influences) {
                // The name follows its length and has no terminator.
                AppendU32(out, influence.joint.size());
                out += influence.joint;
                Append(out, influence.weight);
            }
        }
    }
    // No flag or count announces the colours; only the extra bytes at the end show that they are
    // there.
    if (!g.trailingColours.empty()) {
        AppendVectors(out, g.trailingColours, vertices);
    }
    return out;
}

std::string MakeColourFile(const std::vector<Vector3>& colours) {
    std::string out;
    AppendVectors(out, colours, colours.size());
    return out;
}

std::string MakeLodCache(const std::vector<std::uint16_t>& indices) {
    std::string out;
    AppendU32(out, indices.size());
    AppendIndices(out, indices);
    return out;
}

std::string MakeBezierPatchFile(const std::vector<std::uint16_t>& indices, const std::vector<Vector3>& positions) {
    std::string out;
    // Both counts come before either array, vertices first, as in the geometry file.
    AppendU32(out, positions.size());
    AppendU32(out, indices.size());
    AppendIndices(out, indices);
    AppendVectors(out, positions, positions.size());
    return out;
}

} // namespace QXC::Testing

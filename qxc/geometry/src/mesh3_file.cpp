/*
 * Loads a geometry in file order: two counts, index buffer 0, four vertex arrays and the skinned
 * flag, then texture set 1 or influence records, then optional colours. Counts are checked against
 * the bytes left before arrays are sized from them, so a corrupt count cannot cause a huge
 * allocation. Each refusal goes through Reject, which empties the geometry again. Index buffer 1
 * is made last, because it must refer to the final vertex numbering.
 */
#include "qxc/mesh3_file.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/node.h"
#include "qxc/os.h"

namespace QXC {

namespace {

constexpr std::uint32_t kMaxInfluences = 4;
constexpr std::uint32_t kMaxJointNameBytes = 511;
constexpr std::uint64_t kBytesPerVertexBeforeFlag = 3 * 12 + 8;

// Reads through the file, checking every count against the bytes left before reading.
class CheckedReader {
public:
    explicit CheckedReader(File& file) : file_(file) {}

    std::uint64_t BytesLeft() {
        const std::int32_t length = file_.GetLength();
        const std::int32_t position = file_.Tell();
        // A negative length or position, or a position past the end, counts as nothing left, so
        // the checks built on this fail for any non-zero size.
        return length < 0 || position < 0 || position > length ? 0 : static_cast<std::uint64_t>(length - position);
    }
    bool Has(std::uint64_t bytes) { return bytes <= BytesLeft(); }
    bool ReadU32(std::uint32_t& value) { return Has(4) && file_.Read(&value, 4, 1) == 1; }
    bool ReadF32(float& value) { return Has(4) && file_.Read(&value, 4, 1) == 1; }
    // Arrays past the end of the data keep their zero fill.
    template <typename T>
    void ReadArray(T& values) {
        if (!values.empty()) {
            file_.Read(values.data(), sizeof(values[0]), values.size());
        }
    }

private:
    File& file_;
};

void Clear(Mesh3& g) {
    for (std::vector<Vector2>& set : g.texCoords) {
        set.clear();
    }
    g.positions.clear();
    g.normals.clear();
    g.tangents.clear();
    g.colors.clear();
    g.jointWeights.clear();
    g.jointIndices.clear();
    g.indexBuffers[0].clear();
    g.indexBuffers[1].clear();
    g.joints.clear();
    g.skinPalette.clear();
    g.secondSkinPalette.clear();
    g.jointMatrices.clear();
}

bool Reject(Mesh3& geometry, File& file, const char* reason) {
    if (g_os) {
        g_os->Log("!!!error: invalid mesh file %s: %s", file.GetFilename().c_str(), reason);
    }
    Clear(geometry);
    return false;
}

// Steps for the influence records; null on success, else the reason.
const char* ReadInfluences(CheckedReader& in, Mesh3& g, Actor& actor, std::size_t vertexCount) {
    // Works in two passes. Joints are first kept as node pointers, because a joint's number is
    // known only when the whole set has been collected; the second pass turns the pointers into
    // positions in the joint list.
    g.jointIndices.assign(4 * vertexCount, 0);
    g.jointWeights.assign(vertexCount, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    std::vector<Node*> table(4 * vertexCount, nullptr);
    std::set<std::string> missing;
    std::set<Node*> references;
    std::string jointName;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        std::uint32_t count = 0;
        if (!in.ReadU32(count)) {
            return "influence count past the end of the file";
        }
        if (count > kMaxInfluences) {
            return "more than 4 influences on a vertex";
        }
        // Slots beyond the vertex's count keep weight 0, a null table entry and joint index 0.
        float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::uint32_t j = 0; j < count; ++j) {
            std::uint32_t length = 0;
            if (!in.ReadU32(length)) {
                return "joint name length past the end of the file";
            }
            if (length > kMaxJointNameBytes) {
                return "joint name of 512 bytes or more";
            }
            // The extra 4 bytes are the weight behind the name, so neither read below needs its
            // own check: a 5-byte name needs 9 bytes.
            if (!in.Has(std::uint64_t{length} + 4)) {
                return "joint name past the end of the file";
            }
            jointName.resize(length);
            in.ReadArray(jointName);
            in.ReadF32(weights[j]);
            Node* joint = actor.root->FindByName(jointName);
            if (!joint) {
                // An unknown joint does not stop the load: its influence is bound to the root
                // node. The set makes each missing name appear in the log once per file.
                missing.insert(jointName);
                joint = actor.root;
            }
            // Four slots per vertex: influence 1 of vertex 2 goes to slot 9.
            table[4 * i + j] = joint;
            references.insert(joint);
        }
        g.jointWeights[i] = Vector4(weights[0], weights[1], weights[2], weights[3]);
    }
    // The order follows node addresses, so joint numbers can differ between runs and have a
    // meaning only together with this list.
    g.joints.assign(references.begin(), references.end());
    if (g.joints.size() > g_max_joints && g_os) {
        g_os->Log("Error! To many bones (%d) in %s", static_cast<int>(g.joints.size()), g.name.c_str());
    }
    for (const std::string& name : missing) {
        if (g_os) {
            g_os->Log("Error! Can not find bone: %s for actor: %s mesh: %s", name.c_str(), actor.GetName().c_str(),
                      g.name.c_str());
        }
    }
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (table[k]) {
            // The joint list is in the set's order, so sorted by reference.
            const auto found = std::lower_bound(g.joints.begin(), g.joints.end(), table[k], std::less<Node*>());
            g.jointIndices[k] = static_cast<std::uint8_t>(found - g.joints.begin());
        }
    }
    g.ResizeSkinPalettes();
    return nullptr;
}

} // namespace

bool ReadMesh3File(int sceneVersion, Mesh3& geometry, Actor* actor, File& file) {
    // Tested before anything is read; the same name also forms the companion file's name below.
    if (!File::IsSafeRelativeName(file.GetFilename())) {
        return Reject(geometry, file, "unsafe file name");
    }
    CheckedReader in(file);
    std::uint32_t vertexCount = 0;
    std::uint32_t indexCount = 0;
    if (!in.ReadU32(vertexCount) || !in.ReadU32(indexCount)) {
        return Reject(geometry, file, "file ends before the counts");
    }
    const std::uint64_t V = vertexCount;
    // Covers everything up to and including the skinned flag. The sum is done in 64 bits so that
    // large counts cannot wrap: 3 vertices and 3 indices need 6 + 132 + 4 = 142 bytes.
    if (!in.Has(std::uint64_t{indexCount} * 2 + V * kBytesPerVertexBeforeFlag + 4)) {
        return Reject(geometry, file, "vertex or index count past the end of the file");
    }

    for (int set = 0; set < 2; ++set) {
        geometry.texCoords[set].assign(V, Vector2());
    }
    geometry.positions.assign(V, Vector3());
    geometry.normals.assign(V, Vector3());
    geometry.tangents.assign(V, Vector3());
    geometry.indexBuffers[0].assign(indexCount, 0);

    in.ReadArray(geometry.indexBuffers[0]);
    // Later steps use these values to address the vertex arrays, so they are checked before any
    // such use. With no vertices, any index is refused.
    for (std::uint16_t index : geometry.indexBuffers[0]) {
        if (index >= V) {
            return Reject(geometry, file, "index not below the vertex count");
        }
    }
    in.ReadArray(geometry.positions);
    in.ReadArray(geometry.normals);
    in.ReadArray(geometry.tangents);
    in.ReadArray(geometry.texCoords[0]);
    std::uint32_t skinned = 0;
    // The size check above already counted these 4 bytes.
    in.ReadU32(skinned);
    if (skinned != 0 && (!actor || !actor->root)) {
        return Reject(geometry, file, "skinned geometry without an actor");
    }

    // A missing companion is no error and leaves the colours empty. Colours at the end of the main
    // file, if present, replace the companion's.
    if (sceneVersion < 8) {
        AssetFile companion(file.GetFilename() + "_color", true);
        if (companion.GetError() == File::kOk && companion.Opened()) {
            geometry.colors.assign(V, Vector3());
            CheckedReader(companion).ReadArray(geometry.colors);
        }
    }

    if (skinned == 0) {
        if (!in.Has(V * 8)) {
            return Reject(geometry, file, "texture coordinates past the end of the file");
        }
        in.ReadArray(geometry.texCoords[1]);
    } else if (const char* reason = ReadInfluences(in, geometry, *actor, V)) {
        return Reject(geometry, file, reason);
    }

    // One byte or none left counts as the end; anything longer must hold every colour.
    if (!file.Eof() && in.BytesLeft() > 0) {
        if (!in.Has(V * 12)) {
            return Reject(geometry, file, "colours past the end of the file");
        }
        geometry.colors.assign(V, Vector3());
        in.ReadArray(geometry.colors);
    }

    // Has to run before index buffer 1 is built: it renumbers the vertices but leaves that buffer
    // alone, so a buffer made earlier would point at the wrong vertices.
    if (sceneVersion == 3 || sceneVersion == 4) {
        geometry.OptimizeVertexCache();
    }
    // These versions use full detail for both buffers, without simplifying or touching the cache.
    if (sceneVersion >= 6 && sceneVersion <= 9) {
        geometry.indexBuffers[1] = geometry.indexBuffers[0];
    } else {
        geometry.BuildLOD(100.0f);
    }
    return true;
}

} // namespace QXC

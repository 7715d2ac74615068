#pragma once
// Vertex and index data of one geometry, with the skinning support of skinned geometry.
// Created through the scene's geometry factory and owned by the scene; shared by mesh nodes.
// Used from the loading and animation thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

namespace QXC {

class Mesh3Factory;
class Node;

// Joint slots of every skinned geometry; set to 32 by scene processing before geometry is read.
extern std::uint32_t g_max_joints;

class Mesh3 {
public:
    // Kept for the graphics layer; the asset core does not read them.
    struct AttributeDescriptor {
        std::uint64_t value0 = 0;
        std::uint32_t value1 = 0;
        std::uint8_t flag = 0;
        std::uint64_t value2 = 0;
    };

    // Floats per joint slot in a skin palette: three rows of four.
    static constexpr std::size_t kPaletteFloatsPerJoint = 12;

    explicit Mesh3(const std::string& name);
    // Releases the arrays; the joints belong to their hierarchy.
    virtual ~Mesh3() = default;
    Mesh3(const Mesh3&) = delete;
    Mesh3& operator=(const Mesh3&) = delete;

    // No effect; kept by the engine's subclass.
    virtual void Reserved1() {}

    // Sizes both palettes to 12 floats per joint slot (new entries 0) and the joint matrices to
    // one per slot (new ones identity); existing entries stay.
    void ResizeSkinPalettes();
    // Joint matrices and palette rows of the first g_max_joints joints from their reference
    // transform and world transforms 0 (palette, matrices) and 1 (second palette). Slots past
    // the joint list keep their contents. Allocates nothing.
    void UpdateSkinMatrices();
    // Appends to `output` new geometries (caller-owned) holding the triangles of index buffer 0,
    // each using at most `jointLimit` joints. A triangle that alone needs more is dropped. The
    // source is not changed.
    void SplitByJointLimit(Mesh3Factory* factory, std::vector<Mesh3*>& output, unsigned jointLimit);
    // Index buffer 1, the reduced level of detail: read from the cache file name + ".lod" when
    // the data-path search finds a valid one; otherwise index buffer 0 simplified by collapsing
    // edges cheaper than `threshold` (positions scaled to extent 100) and written to that cache
    // under the write path. A geometry without vertices or indices, with indices past its
    // positions or with all positions equal gets a copy of buffer 0 and no cache. Problems
    // with the cache are logged; loading goes on.
    void BuildLOD(float threshold);
    // Puts the triangles of index buffer 0 into vertex-cache order and renumbers the vertices
    // in order of first use, reordering every non-empty per-vertex array; unused vertices end
    // up as zero entries at the end. Index buffer 1 is not touched. Nothing changes when buffer
    // 0 is empty or a vertex has more than 255 corners.
    void OptimizeVertexCache();

    // Built-in shapes, appended with indices starting at 0 (meant for an empty geometry).
    void CreateQuad(float x0, float x1, float y0, float y1, float z);
    void CreateLensFlare();
    void CreateParticleQuads(unsigned count);
    void CreateSparkCross();
    // Unit tangents from normals, positions and texture set 0 over index buffer 0. Nothing when
    // there are no normals or already tangents; logged and skipped when normals or texture
    // set 0 are shorter than the positions.
    void CalculateTangents();

    std::uint32_t useCount = 1;
    // Path relative to the data root, also the base of the level-of-detail cache name.
    std::string name;
    AttributeDescriptor attributeDescriptors[16];
    // Sets 0 and 1 are filled by the readers.
    std::vector<Vector2> texCoords[4];
    // The vertex count is the number of positions; the other per-vertex arrays are empty or as
    // long.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector3> tangents;
    std::vector<Vector3> colors;
    std::vector<Vector4> jointWeights;
    // Four per vertex, positions in the joint list.
    std::vector<std::uint8_t> jointIndices;
    // Triangle lists: [0] full detail, [1] reduced detail.
    std::vector<std::uint16_t> indexBuffers[2];
    std::uint32_t reserved0 = 0;
    std::uint32_t reserved1 = 0;
    std::uint64_t reserved2 = 0;
    std::uint32_t reserved3 = 0;
    std::uint64_t reserved4 = 0;
    // Not owned.
    std::vector<Node*> joints;
    std::vector<float> skinPalette;
    std::vector<float> secondSkinPalette;  // from world transform 1
    std::vector<Matrix4x4> jointMatrices;
    float texCoordScale[3] = {1.0f, 1.0f, 1.0f};
    // Recorded by the engine when it releases the index data after upload.
    std::uint32_t uploadedIndexCount = 0;
};

} // namespace QXC

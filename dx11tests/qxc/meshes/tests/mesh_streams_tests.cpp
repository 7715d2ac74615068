/*
 * Checks the stream and texture helpers on hand-built meshes, geometry and materials. Fill gives
 * each tested stream three entries, so a later size of 3 means untouched and an empty array means
 * dropped or cleared. CountingTexture stands in for a real texture and counts its commits, which
 * lets the tests tell a slot that was skipped from one committed twice.
 */
#include <gtest/gtest.h>

#include "dx11tests/mesh_streams.h"
#include "qxc/material.h"
#include "qxc/mesh.h"
#include "qxc/mesh3.h"
#include "qxc/texture.h"

namespace {

// Only the commit count matters here; the other overrides exist because the base class needs them,
// and they return 0.
class CountingTexture : public QXC::Texture {
public:
    int bind() override { return 0; }
    bool commit() override {
        ++commits;
        return true;
    }
    int release() override { return 0; }
    int setVideoTime(float /*timeSeconds*/) override { return 0; }
    std::uint32_t GetId() override { return 0; }

    int commits = 0;
};

// A geometry of three vertices with every stream filled.
void Fill(QXC::Mesh3& geometry) {
    // Goes over the whole array of coordinate sets, so set 2, which the clearing must leave alone,
    // is filled as well.
    for (auto& set : geometry.texCoords) {
        set.assign(3, QXC::Vector2(0.5f, 0.5f));
    }
    geometry.positions.assign(3, QXC::Vector3(1, 2, 3));
    geometry.normals.assign(3, QXC::Vector3(0, 1, 0));
    geometry.tangents.assign(3, QXC::Vector3(1, 0, 0));
    geometry.colors.assign(3, QXC::Vector3(1, 1, 1));
    geometry.jointWeights.assign(3, QXC::Vector4(1, 0, 0, 0));
    geometry.indexBuffers[0] = {0, 1, 2};
}

TEST(MeshDefaultTest, EmptyUnnamedMeshNode) {
    const QXC::Mesh mesh;
    EXPECT_EQ(mesh.GetName(), "");
    EXPECT_EQ(mesh.GetType(), QXC::OBJECT_MESH_NODE);
    EXPECT_EQ(mesh.parent, nullptr);
    // A minimum above the maximum marks the empty box, ready to be grown by merging.
    EXPECT_GT(mesh.box.min.x, mesh.box.max.x);
    EXPECT_EQ(mesh.geometry, nullptr);
    EXPECT_EQ(mesh.currentMaterial, nullptr);
    EXPECT_EQ(mesh.instanceGroup, nullptr);
    EXPECT_EQ(mesh.mergedGroup, nullptr);
    EXPECT_EQ(mesh.mergedMember, 0u);
    EXPECT_EQ(mesh.mergedFirstIndex[0], 0u);
    EXPECT_EQ(mesh.mergedFirstIndex[1], 0u);
    EXPECT_EQ(mesh.frameMark, 0);
}

// Slot 1 decides the second coordinate set, slot 3 the normals and tangents. With slot 1 set and
// slot 3 null, texCoords[1] keeps its 3 entries while normals and tangents become empty.
TEST(DropUnusedStreamsTest, EmptySlotsDropTheirStreams) {
    struct Case {
        const char* name;
        bool lightMap;
        bool normalMap;
    };
    const Case cases[] = {
        {"both textures keep every stream", true, true},
        {"no light map drops the second coordinates", false, true},
        {"no normal map drops normals and tangents", true, false},
        {"neither drops all three", false, false},
    };
    for (const Case& c : cases) {
        // Everything is built anew for each case, because a drop empties the geometry's own arrays
        // and would spoil the next case.
        CountingTexture texture;
        QXC::Material material("m");
        material.textures[1] = c.lightMap ? &texture : nullptr;
        material.textures[3] = c.normalMap ? &texture : nullptr;
        QXC::Mesh3 geometry("g");
        Fill(geometry);
        QXC::Mesh mesh;
        mesh.geometry = &geometry;
        mesh.currentMaterial = &material;

        QXC::DropUnusedStreams(mesh);
        EXPECT_EQ(geometry.texCoords[1].empty(), !c.lightMap) << c.name;
        EXPECT_EQ(geometry.normals.empty(), !c.normalMap) << c.name;
        EXPECT_EQ(geometry.tangents.empty(), !c.normalMap) << c.name;
        EXPECT_EQ(geometry.texCoords[0].size(), 3u) << c.name;
        EXPECT_EQ(geometry.positions.size(), 3u) << c.name;
        EXPECT_EQ(geometry.colors.size(), 3u) << c.name;
    }
}

// With either pointer missing the call must leave the streams alone: first a mesh without a
// material, then one without geometry, where returning normally is the whole check.
TEST(DropUnusedStreamsTest, NeedsBothMaterialAndGeometry) {
    QXC::Mesh3 geometry("g");
    Fill(geometry);
    QXC::Mesh mesh;
    mesh.geometry = &geometry;
    QXC::DropUnusedStreams(mesh);
    EXPECT_EQ(geometry.texCoords[1].size(), 3u);
    EXPECT_EQ(geometry.normals.size(), 3u);

    QXC::Material material("m");
    QXC::Mesh bare;
    bare.currentMaterial = &material;
    QXC::DropUnusedStreams(bare);
}

TEST(ClearAttributeArraysTest, VertexStreamsEmptyStorageKept) {
    QXC::Mesh3 geometry("g");
    Fill(geometry);
    QXC::ClearAttributeArrays(geometry);
    EXPECT_TRUE(geometry.texCoords[0].empty());
    EXPECT_TRUE(geometry.texCoords[1].empty());
    EXPECT_TRUE(geometry.positions.empty());
    EXPECT_TRUE(geometry.normals.empty());
    EXPECT_TRUE(geometry.tangents.empty());
    EXPECT_TRUE(geometry.colors.empty());
    // Clearing must keep the allocation, so that refilling with as many vertices needs no new
    // memory.
    EXPECT_GE(geometry.positions.capacity(), 3u);
    // Not a vertex stream of the upload's clearing.
    EXPECT_EQ(geometry.texCoords[2].size(), 3u);
    EXPECT_EQ(geometry.jointWeights.size(), 3u);
    EXPECT_EQ(geometry.indexBuffers[0].size(), 3u);
}

// Slots 0 and 12 are filled and the others stay null, so the loop must pass over empty slots and
// still reach index 12.
TEST(CommitTexturesTest, EverySlotAndTheArrayOnce) {
    CountingTexture first;
    CountingTexture last;
    CountingTexture array;
    QXC::Material material("m");
    material.textures[0] = &first;
    material.textures[12] = &last;
    material.textureArray = &array;
    QXC::CommitTextures(material);
    EXPECT_EQ(first.commits, 1);
    EXPECT_EQ(last.commits, 1);
    EXPECT_EQ(array.commits, 1);
    // The material releases its texture array; this one is the test's.
    material.textureArray = nullptr;
}

} // namespace

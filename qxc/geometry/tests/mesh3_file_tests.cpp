/*
 * Builds geometry files in memory, reads them back through the mesh reader and checks the mesh,
 * the log lines and the cache file that result. Most tests start from the four-vertex Quad, change
 * one thing, and turn it into bytes with MakeGeometryFile. The fixture's Read writes those bytes
 * to the data folder, opens them as an asset and passes on the version, which comes from the
 * caller and not from the file. Joint names are looked up in a small actor of three nodes that is
 * set up before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qxc/actor.h"
#include "qxc/file.h"
#include "qxc/mesh3.h"
#include "qxc/mesh3_file.h"
#include "qxc/node.h"
#include "qxc/os.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/mesh_fixture_writers.h"
#include "qxc/testing/recording_os.h"

namespace {

using QXC::File;
using QXC::Mesh3;
using QXC::Node;
using QXC::Vector2;
using QXC::Vector3;
using QXC::Testing::GeometryFixture;
using QXC::Testing::MakeGeometryFile;
namespace fs = std::filesystem;

GeometryFixture Quad() {
    GeometryFixture q;
    q.indices = {0, 1, 2, 0, 2, 3};
    q.positions = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)};
    q.normals = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)};
    q.tangents = {Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 0)};
    q.texCoords0 = {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)};
    q.texCoords1 = {Vector2(0.5f, 0), Vector2(1, 0.5f), Vector2(0.5f, 1), Vector2(0, 0.5f)};
    return q;
}

// Geometry files in a data folder; the write path is its "w/" folder.
class QxcMesh3File : public ::testing::Test {
protected:
    void SetUp() override {
        os_ = QXC::Testing::RecordingOS::Install();
        File::SetWritePath((folder_.Path() / "w").string());
        // The nodes form a chain, hips to spine to head; a joint name outside these three counts
        // as missing.
        actor_.root = new Node("hips", QXC::OBJECT_ACTOR, nullptr, nullptr);
        spine_ = new Node("spine", QXC::OBJECT_ACTOR, actor_.root, nullptr);
        head_ = new Node("head", QXC::OBJECT_ACTOR, spine_, nullptr);
    }
    void TearDown() override {
        // The limit is global and one test lowers it, so it is put back here; the palette size
        // expected for skinned meshes relies on 32.
        QXC::g_max_joints = 32;
        QXC::OS::Release(&QXC::g_os);
    }

    bool Read(const std::string& name, const std::string& bytes, int version, Mesh3& g, bool withActor = true) {
        folder_.Write(name, bytes);
        QXC::AssetFile file(name, true);
        return QXC::ReadMesh3File(version, g, withActor ? &actor_ : nullptr, file);
    }

    QXC::Testing::DataFolder folder_;
    QXC::Testing::RecordingOS* os_ = nullptr;
    QXC::Actor actor_{"runner", false};
    Node* spine_ = nullptr;
    Node* head_ = nullptr;
};

TEST_F(QxcMesh3File, EmptyFile) {
    for (int version : {6, 10}) {
        Mesh3 g("meshes/empty");
        ASSERT_TRUE(Read("meshes/empty", MakeGeometryFile(GeometryFixture{}), version, g)) << version;
        EXPECT_TRUE(g.positions.empty() && g.indexBuffers[0].empty() && g.indexBuffers[1].empty()) << version;
    }
    EXPECT_FALSE(fs::exists(folder_.Path() / "w/meshes/empty.lod")) << "nothing to simplify, no cache";
}

TEST_F(QxcMesh3File, NotSkinnedVersion6) {
    Mesh3 g("meshes/quad");
    ASSERT_TRUE(Read("meshes/quad", MakeGeometryFile(Quad()), 6, g));
    const GeometryFixture q = Quad();
    EXPECT_EQ(g.indexBuffers[0], q.indices);
    EXPECT_EQ(g.indexBuffers[1], q.indices);
    ASSERT_EQ(g.positions.size(), 4u);
    EXPECT_EQ(g.positions[2].y, 1.0f);
    EXPECT_EQ(g.normals[3].z, 1.0f);
    EXPECT_EQ(g.tangents[1].x, 1.0f);
    EXPECT_EQ(g.texCoords[0][2].x, 1.0f);
    EXPECT_EQ(g.texCoords[1][1].y, 0.5f);
    EXPECT_TRUE(g.colors.empty() && g.joints.empty() && g.jointIndices.empty());
    EXPECT_TRUE(os_->Lines().empty());
    // Simplifying an open quad also returns it unchanged, so equal buffers do not show which path
    // ran. The absent cache file does: version 6 copies buffer 0, while version 5 below writes a
    // cache.
    EXPECT_FALSE(fs::exists(folder_.Path() / "w/meshes/quad.lod"));
}

TEST_F(QxcMesh3File, OtherVersionsBuildTheLevelOfDetail) {
    Mesh3 g("meshes/quad");
    ASSERT_TRUE(Read("meshes/quad", MakeGeometryFile(Quad()), 5, g));
    EXPECT_EQ(g.indexBuffers[1], Quad().indices) << "an open quad stays";
    EXPECT_TRUE(fs::exists(folder_.Path() / "w/meshes/quad.lod"));
}

TEST_F(QxcMesh3File, SkinnedInfluences) {
    GeometryFixture s = Quad();
    s.skinned = true;
    // The actor has no "tail". Vertex 2 has no influence at all, and vertex 3 has the maximum of
    // four, naming "spine" twice.
    s.influences = {
        {{"head", 0.5f}, {"tail", 0.25f}, {"spine", 0.25f}},
        {{"tail", 1.0f}},
        {},
        {{"spine", 0.1f}, {"spine", 0.2f}, {"head", 0.3f}, {"hips", 0.4f}},
    };
    Mesh3 g("meshes/runner");
    ASSERT_TRUE(Read("meshes/runner", MakeGeometryFile(s), 6, g));

    // Joints are ordered by pointer value, which can change from run to run, so the expected order
    // is computed and slots are looked up rather than written as numbers.
    std::vector<Node*> expected = {actor_.root, spine_, head_};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g.joints, expected) << "ordered by reference, the missing name bound to the root";
    const auto slot = [&](Node* n) {
        return static_cast<std::uint8_t>(std::find(g.joints.begin(), g.joints.end(), n) - g.joints.begin());
    };
    // Four slots per vertex, with unused ones at 0. Slot 0 is also a real joint, so the zero
    // weight is what marks an entry as unused. The repeated "spine" keeps two entries and is not
    // merged.
    const std::vector<std::uint8_t> indices = {slot(head_),   slot(actor_.root), slot(spine_), 0,
                                               slot(actor_.root), 0,              0,            0,
                                               0,             0,                 0,            0,
                                               slot(spine_),  slot(spine_),      slot(head_),  slot(actor_.root)};
    EXPECT_EQ(g.jointIndices, indices);
    EXPECT_EQ(g.jointWeights[0].y, 0.25f);
    EXPECT_EQ(g.jointWeights[0].w, 0.0f) << "missing influences weigh 0";
    EXPECT_EQ(g.jointWeights[1].x, 1.0f);
    EXPECT_EQ(g.jointWeights[2].x, 0.0f);
    EXPECT_EQ(g.jointWeights[3].w, 0.4f);
    EXPECT_EQ(g.texCoords[1].size(), 4u) << "texture set 1 sized, left zero";
    EXPECT_EQ(g.texCoords[1][0].x, 0.0f);
    // Sized for 32 joints, not for the three in use.
    EXPECT_EQ(g.skinPalette.size(), 32u * Mesh3::kPaletteFloatsPerJoint);
    // Two vertices name "tail", yet it is reported once.
    EXPECT_EQ(os_->Lines(), std::vector<std::string>{"Error! Can not find bone: tail for actor: runner mesh: meshes/runner"});
}

TEST_F(QxcMesh3File, TooManyJointsAreLoggedAndKept) {
    // Must be set before the read. Three joints then exceed the limit, which is logged without
    // failing the read or dropping a joint.
    QXC::g_max_joints = 2;
    GeometryFixture s = Quad();
    s.skinned = true;
    s.influences = {{{"head", 1.0f}}, {{"spine", 1.0f}}, {{"hips", 1.0f}}, {}};
    Mesh3 g("meshes/runner");
    ASSERT_TRUE(Read("meshes/runner", MakeGeometryFile(s), 6, g));
    EXPECT_EQ(g.joints.size(), 3u);
    EXPECT_EQ(os_->CountOf("Error! To many bones (3) in meshes/runner"), 1);
}

TEST_F(QxcMesh3File, Colours) {
    // The two sources differ in red, 0.25 against 0.75, so one component tells which was used.
    // Both values are exact in binary, which allows comparing with ==.
    const std::vector<Vector3> companion(4, Vector3(0.25f, 0.25f, 0.25f));
    const std::vector<Vector3> trailing(4, Vector3(0.75f, 0.5f, 0.25f));
    folder_.Write("meshes/quad_color", QXC::Testing::MakeColourFile(companion));
    GeometryFixture withColours = Quad();
    withColours.trailingColours = trailing;
    const std::string plain = MakeGeometryFile(Quad());
    const struct {
        const char* name;
        std::string bytes;
        int version;
        float expectedRed;  // < 0: no colours
    } cases[] = {
        {"companion below version 8", plain, 7, 0.25f},
        {"no companion from version 8", plain, 8, -1.0f},
        {"the geometry file wins", MakeGeometryFile(withColours), 7, 0.75f},
        {"trailing colours alone", MakeGeometryFile(withColours), 8, 0.75f},
        {"a single stray byte reads none", plain + '\x7f', 8, -1.0f},
    };
    for (const auto& c : cases) {
        Mesh3 g("meshes/quad");
        ASSERT_TRUE(Read("meshes/quad", c.bytes, c.version, g)) << c.name;
        if (c.expectedRed < 0) {
            EXPECT_TRUE(g.colors.empty()) << c.name;
        } else {
            ASSERT_EQ(g.colors.size(), 4u) << c.name;
            EXPECT_EQ(g.colors[3].x, c.expectedRed) << c.name;
        }
    }
}

TEST_F(QxcMesh3File, Version3IsReorderedForTheVertexCache) {
    GeometryFixture g = Quad();
    // Triangle (3, 2, 1) first, then (1, 2, 0): renumbered 3 -> 0, 2 -> 1, 1 -> 2, 0 -> 3.
    g.indices = {3, 2, 1, 1, 2, 0};
    Mesh3 m("meshes/quad");
    ASSERT_TRUE(Read("meshes/quad", MakeGeometryFile(g), 3, m));
    EXPECT_EQ(m.indexBuffers[0], (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    // Vertex data moves with the numbering: new vertex 0 is old 3 at (0, 1, 0), and new vertex 3
    // is old 0 at the origin.
    EXPECT_EQ(m.positions[0].y, 1.0f);
    EXPECT_EQ(m.positions[3].x, 0.0f);
    EXPECT_EQ(m.indexBuffers[1].size(), 6u) << "built from the reordered buffer";
}

// Takes the bytes by value, so the caller's file stays intact for other cases. The offset is not
// checked: offset + 4 must not exceed the size.
std::string WithU32(std::string bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

TEST_F(QxcMesh3File, MalformedFilesAreRefused) {
    const std::string quad = MakeGeometryFile(Quad());
    GeometryFixture badIndex = Quad();
    badIndex.indices[4] = 4;
    GeometryFixture skinned = Quad();
    skinned.skinned = true;
    skinned.influences = {{{"head", 1.0f}}, {}, {}, {}};
    // Vertex 0's record starts at byte 200: influence count at 200, name length at 204, "head" at
    // 208, weight at 212. Vertex 1's count follows at 216, which is the influences + 16 used
    // below.
    const std::string skinnedBytes = MakeGeometryFile(skinned);
    // Vertex 0's influence record starts after the counts, indices, four arrays and the flag.
    const std::size_t influences = 8 + 12 + 4 * 44 + 4;
    GeometryFixture colours = Quad();
    colours.trailingColours = std::vector<Vector3>(4, Vector3(1, 1, 1));
    const std::string colourBytes = MakeGeometryFile(colours);

    // The vertex count is at byte 0 and the index count at byte 4. 0x40000000 vertices of 12 bytes
    // make 3 * 2^32, which is 0 in 32 bits, so a check using 32-bit products would let it pass. A
    // name length of 511 is within the limit but runs past the file, while 512 is refused for its
    // size.
    const struct {
        const char* name;
        std::string bytes;
        bool withActor;
        const char* reason;
    } cases[] = {
        {"shorter than the counts", quad.substr(0, 6), true, "file ends before the counts"},
        {"vertex count too large", WithU32(quad, 0, 0x40000000u), true, "vertex or index count past the end of the file"},
        {"index count too large", WithU32(quad, 4, 0xffffffffu), true, "vertex or index count past the end of the file"},
        {"cut in texture set 1", quad.substr(0, quad.size() - 8), true, "texture coordinates past the end of the file"},
        {"index past the vertices", MakeGeometryFile(badIndex), true, "index not below the vertex count"},
        {"skinned without an actor", skinnedBytes, false, "skinned geometry without an actor"},
        {"five influences", WithU32(skinnedBytes, influences, 5), true, "more than 4 influences on a vertex"},
        {"joint name of 512 bytes", WithU32(skinnedBytes, influences + 4, 512), true, "joint name of 512 bytes or more"},
        {"joint name past the end", WithU32(skinnedBytes, influences + 4, 511), true, "joint name past the end of the file"},
        {"influence count past the end", skinnedBytes.substr(0, skinnedBytes.size() - 2), true,
         "influence count past the end of the file"},
        {"many influences past the end", WithU32(skinnedBytes, influences + 16, 4), true,
         "joint name length past the end of the file"},
        {"colours cut short", colourBytes.substr(0, colourBytes.size() - 2), true, "colours past the end of the file"},
    };
    for (const auto& c : cases) {
        os_->ClearLines();
        Mesh3 g("meshes/bad");
        // Filled beforehand to show that a refused file also clears what the mesh held before. The
        // cut colours come last in their file, so that case tests clearing after the other arrays
        // were read.
        g.indexBuffers[1] = {1, 2, 3};
        EXPECT_FALSE(Read("meshes/bad", c.bytes, 6, g, c.withActor)) << c.name;
        EXPECT_EQ(os_->CountOf(std::string("!!!error: invalid mesh file meshes/bad: ") + c.reason), 1) << c.name;
        EXPECT_TRUE(g.positions.empty() && g.texCoords[1].empty() && g.indexBuffers[0].empty() &&
                    g.indexBuffers[1].empty() && g.joints.empty() && g.jointIndices.empty() && g.colors.empty())
            << c.name;
    }
}

TEST_F(QxcMesh3File, UnsafeNameIsRefused) {
    folder_.Write("outside", MakeGeometryFile(Quad()));
    // Creates the "meshes" folder, without which the path through ".." would not resolve. The file
    // then opens and holds a valid quad, so the name is the only ground for refusal.
    folder_.Write("meshes/other", "");
    QXC::AssetFile file("meshes/../outside", true);
    ASSERT_TRUE(file.Opened());
    Mesh3 g("meshes/../outside");
    EXPECT_FALSE(QXC::ReadMesh3File(6, g, nullptr, file));
    EXPECT_EQ(os_->CountOf("!!!error: invalid mesh file meshes/../outside: unsafe file name"), 1);
}

} // namespace

/*
 * Tests ReadIrradianceMesh against files assembled byte by byte from a generated box. The layout
 * is vertex count, index count, 16-bit indices, positions, normals, tangents, first texture set,
 * one more word, second texture set. Each test alters one aspect, such as length, an index or a
 * count, and checks the result code, mostly together with the log and the geometry. A refused or
 * missing file must leave the geometry as it was, so it is filled with marker values first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qxc/mesh3.h"
#include "qxc/testing/data_folder.h"
#include "qxc/testing/recording_os.h"
#include "scene5/irradiance_mesh_file.h"

namespace VTRL {
namespace {

struct BoxFixture
{
    std::vector<uint16_t> indices;
    std::vector<QXC::Vector3> positions, normals, tangents;
    std::vector<QXC::Vector2> uv0, uv1;
};

// A unit box of six faces with four vertices each; the texture sets differ per vertex.
BoxFixture Box()
{
    BoxFixture box;
    for (int face = 0; face < 6; ++face) {
        // Faces 0 and 1 lie on x, 2 and 3 on y, 4 and 5 on z, with the even face on the positive
        // side.
        const int axis = face / 2;
        const float side = face % 2 == 0 ? 1.0f : -1.0f;
        for (int corner = 0; corner < 4; ++corner) {
            const float a = corner & 1 ? 1.0f : -1.0f;
            const float b = corner & 2 ? 1.0f : -1.0f;
            // The three indices below are distinct modulo 3, so each component is set. Face 3,
            // corner 2 has axis 1, side -1, a -1 and b 1, which gives the point (1, -1, -1).
            float p[3];
            p[axis] = side;
            p[(axis + 1) % 3] = a;
            p[(axis + 2) % 3] = b;
            float n[3] = {0.0f, 0.0f, 0.0f};
            n[axis] = side;
            float t[3] = {0.0f, 0.0f, 0.0f};
            t[(axis + 1) % 3] = 1.0f;
            box.positions.push_back({p[0], p[1], p[2]});
            box.normals.push_back({n[0], n[1], n[2]});
            box.tangents.push_back({t[0], t[1], t[2]});
            // The second coordinate runs through 0, 0.25, 0.5 and 0.75, for which 1 - y is exact,
            // so the flip can be compared with equality.
            box.uv0.push_back({(corner & 1) * 1.0f, 0.25f * static_cast<float>(corner)});
            box.uv1.push_back({static_cast<float>(face) / 6.0f, 0.125f * static_cast<float>(corner + 1)});
        }
        const uint16_t base = static_cast<uint16_t>(face * 4);
        // Two triangles that share the edge between corners 1 and 2 and have the same winding. The
        // last index of the box is 20 + 3 = 23, the highest valid one.
        for (uint16_t index : {0, 1, 2, 2, 1, 3})
            box.indices.push_back(static_cast<uint16_t>(base + index));
    }
    return box;
}

// Writes the low byte first whatever the host's byte order: 24 becomes 18 00 00 00 in hexadecimal.
void PutWord(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
}

void PutFloat(std::string& bytes, float value)
{
    uint32_t bits;
    // Copying the bytes is the well-defined way to get at the bits of a float; 1.0f becomes
    // 0x3f800000.
    std::memcpy(&bits, &value, sizeof bits);
    PutWord(bytes, bits);
}

// The vertex count in the header is a separate argument, so a test can claim more vertices than
// the data holds. With the true count the box takes 1332 bytes: 8 for the counts, 72 for indices,
// 864 for the three vector lists, 192 for each texture set and 4 for the word between them.
std::string Bytes(const BoxFixture& box, uint32_t vertex_count)
{
    std::string bytes;
    PutWord(bytes, vertex_count);
    PutWord(bytes, static_cast<uint32_t>(box.indices.size()));
    for (uint16_t index : box.indices) {
        bytes += static_cast<char>(index & 0xff);
        bytes += static_cast<char>(index >> 8);
    }
    // The lists are written one after the other, not interleaved per vertex.
    for (const auto* list : {&box.positions, &box.normals, &box.tangents}) {
        for (const QXC::Vector3& v : *list) {
            PutFloat(bytes, v.x);
            PutFloat(bytes, v.y);
            PutFloat(bytes, v.z);
        }
    }
    for (const QXC::Vector2& uv : box.uv0) {
        PutFloat(bytes, uv.x);
        PutFloat(bytes, uv.y);
    }
    PutWord(bytes, 0xdeadbeef);
    for (const QXC::Vector2& uv : box.uv1) {
        PutFloat(bytes, uv.x);
        PutFloat(bytes, uv.y);
    }
    return bytes;
}

std::string Bytes(const BoxFixture& box)
{
    return Bytes(box, static_cast<uint32_t>(box.positions.size()));
}

class IrradianceMeshFileTest : public ::testing::Test
{
protected:
    void SetUp() override { os = QXC::Testing::RecordingOS::Install(); }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // A geometry whose arrays must survive a refused read.
    static void Prime(QXC::Mesh3& geometry)
    {
        geometry.positions = {{9.0f, 9.0f, 9.0f}};
        geometry.indexBuffers[0] = {0, 0, 0};
    }

    // Prime leaves normals and texture coordinates empty, so data stored there before a refusal
    // would show up here.
    static void ExpectUntouched(const QXC::Mesh3& geometry)
    {
        EXPECT_EQ(geometry.positions, (std::vector<QXC::Vector3>{{9.0f, 9.0f, 9.0f}}));
        EXPECT_EQ(geometry.indexBuffers[0], (std::vector<uint16_t>{0, 0, 0}));
        EXPECT_TRUE(geometry.normals.empty());
        EXPECT_TRUE(geometry.texCoords[0].empty());
    }

    QXC::Testing::RecordingOS* os = nullptr;
    QXC::Testing::DataFolder folder;
};

TEST_F(IrradianceMeshFileTest, ReadsABoxWithTwoTextureSetsFlippingSetZero)
{
    const BoxFixture box = Box();
    folder.Write(kIrradianceMeshFile, Bytes(box));
    QXC::Mesh3 geometry("gi_mesh");
    ASSERT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kRead);

    EXPECT_EQ(geometry.indexBuffers[0], box.indices);
    EXPECT_EQ(geometry.positions, box.positions);
    EXPECT_EQ(geometry.normals, box.normals);
    EXPECT_EQ(geometry.tangents, box.tangents);
    ASSERT_EQ(geometry.texCoords[0].size(), 24u);
    ASSERT_EQ(geometry.texCoords[1].size(), 24u);
    for (size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(geometry.texCoords[0][i].x, box.uv0[i].x);
        // Only set zero is flipped vertically: 0.25 in the file is read as 0.75, while set one
        // comes through unchanged.
        EXPECT_EQ(geometry.texCoords[0][i].y, 1.0f - box.uv0[i].y);
        EXPECT_EQ(geometry.texCoords[1][i].x, box.uv1[i].x);
        EXPECT_EQ(geometry.texCoords[1][i].y, box.uv1[i].y);
    }
    // A successful read logs nothing.
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(IrradianceMeshFileTest, EveryTruncationIsRefusedNamingTheFile)
{
    const std::string bytes = Bytes(Box());
    // Cuts the file at each length from 0 up to one byte short of complete, so that every field is
    // broken off at some point. An empty file that exists counts as refused, not missing.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        folder.Write(kIrradianceMeshFile, bytes.substr(0, length));
        // Clearing the log per length lets the test demand exactly one line for each refusal.
        os->ClearLines();
        QXC::Mesh3 geometry("gi_mesh");
        Prime(geometry);
        EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kRefused);
        ASSERT_EQ(os->Lines().size(), 1u);
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the reason open.
        EXPECT_EQ(os->Lines()[0].rfind("Error: meshes/irradiance_model_shapeShape is refused: ", 0), 0u);
        ExpectUntouched(geometry);
    }
    // Bytes after the data are not read.
    folder.Write(kIrradianceMeshFile, bytes + "trailing");
    QXC::Mesh3 geometry("gi_mesh");
    EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kRead);
}

TEST_F(IrradianceMeshFileTest, IndicesMustStayBelowTheVertexCount)
{
    struct Case
    {
        const char* name;
        uint16_t last_index;
        IrradianceMeshResult result;
    };
    // The box has 24 vertices, so 23 is the last valid index and 24 the first invalid one.
    const Case kCases[] = {
        {"last vertex", 23, IrradianceMeshResult::kRead},
        {"one past the vertices", 24, IrradianceMeshResult::kRefused},
        {"largest index", 0xffff, IrradianceMeshResult::kRefused},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BoxFixture box = Box();
        // Only the final index is replaced, so the check has to run through the whole list to find
        // it.
        box.indices.back() = c.last_index;
        folder.Write(kIrradianceMeshFile, Bytes(box));
        os->ClearLines();
        QXC::Mesh3 geometry("gi_mesh");
        Prime(geometry);
        EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), c.result);
        if (c.result == IrradianceMeshResult::kRefused) {
            EXPECT_EQ(os->Lines(), std::vector<std::string>{"Error: meshes/irradiance_model_shapeShape is refused: index " +
                                                            std::to_string(c.last_index) +
                                                            " is not below the vertex count 24"});
            ExpectUntouched(geometry);
        } else {
            EXPECT_EQ(geometry.indexBuffers[0].back(), 23);
        }
    }
}

TEST_F(IrradianceMeshFileTest, CountsBeyondTheFileAreRefusedBeforeAnyAllocation)
{
    const BoxFixture box = Box();
    // 25 claims just one vertex more than the data holds. The other two counts, multiplied by the
    // 12 bytes of a vector, do not fit in 32 bits, so a size computed that way would wrap and
    // could seem to fit the file.
    for (uint32_t vertex_count : {25u, 0x7fffffffu, 0xffffffffu}) {
        SCOPED_TRACE(vertex_count);
        folder.Write(kIrradianceMeshFile, Bytes(box, vertex_count));
        QXC::Mesh3 geometry("gi_mesh");
        Prime(geometry);
        EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kRefused);
        ExpectUntouched(geometry);
    }
    std::string huge_index_count;
    PutWord(huge_index_count, 24);
    PutWord(huge_index_count, 0xffffffffu);
    // Dropping the first 8 bytes removes the box's own two counts, which the oversized index count
    // then replaces.
    folder.Write(kIrradianceMeshFile, huge_index_count + Bytes(box).substr(8));
    QXC::Mesh3 geometry("gi_mesh");
        Prime(geometry);
    EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kRefused);
}

TEST_F(IrradianceMeshFileTest, MissingFileIsLogged)
{
    QXC::Mesh3 geometry("gi_mesh");
        Prime(geometry);
    // A missing file has its own result, distinct from a refused one, and its own message.
    EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kMissing);
    EXPECT_EQ(os->Lines(), std::vector<std::string>{"Error: meshes/irradiance_model_shapeShape is missing!"});
    ExpectUntouched(geometry);

    // No vertices and no indices is a valid, empty geometry.
    std::string empty;
    // The third zero is the word that stands between the two texture sets; it is present even when
    // there are no vertices.
    PutWord(empty, 0);
    PutWord(empty, 0);
    PutWord(empty, 0);
    folder.Write(kIrradianceMeshFile, empty);
    EXPECT_EQ(ReadIrradianceMesh(kIrradianceMeshFile, geometry), IrradianceMeshResult::kRead);
    // The geometry still held the marker values, so this also shows that a successful read
    // replaces old contents.
    EXPECT_TRUE(geometry.positions.empty());
    EXPECT_TRUE(geometry.indexBuffers[0].empty());
}

}  // namespace
}  // namespace VTRL

/*
 * Checks what Mesh3::CalculateTangents writes for small hand-made meshes and when it leaves a mesh
 * alone. A test builds a mesh, overwrites the arrays that matter to it, calls the method and
 * compares the tangents. The fixture installs a recording OS around each test, so the tests on
 * refused input can also count the lines that were reported.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qxc/mesh3.h"
#include "qxc/testing/recording_os.h"

namespace {

using QXC::Mesh3;
using QXC::Vector2;
using QXC::Vector3;

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

class QxcTangents : public ::testing::Test {
protected:
    void SetUp() override { os_ = QXC::Testing::RecordingOS::Install(); }
    // Release goes through the global g_os, not os_, which is a plain view of the recorder and
    // must not be used after this point.
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    QXC::Testing::RecordingOS* os_ = nullptr;
};

TEST_F(QxcTangents, TexturedQuadRunsAlongX) {
    Mesh3 quad("quad");
    quad.CreateQuad(-1, 1, -1, 1, 0);
    quad.normals.assign(4, Vector3(0, 0, 1));
    quad.CalculateTangents();
    ASSERT_EQ(quad.tangents.size(), 4u);
    for (std::size_t v = 0; v < 4; ++v) {
        ExpectNear(quad.tangents[v], Vector3(1, 0, 0), "vertex " + std::to_string(v));
    }
}

// The texture edges (1, 1) and (2, 2) give a determinant of 1 * 2 - 2 * 1 = 0, so dividing by it
// would yield no finite tangent; the expected result uses 1 in its place. The normal is
// perpendicular to T, so removing its share changes nothing.
TEST_F(QxcTangents, CollinearTextureCoordinatesUseUnitDeterminant) {
    Mesh3 g("g");
    g.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.normals.assign(3, Vector3(0, 0, 1));
    g.texCoords[0] = {{0, 0}, {1, 1}, {2, 2}};
    g.indexBuffers[0] = {0, 1, 2};
    g.CalculateTangents();
    // T = 2 (B - A) - (C - A) = (2, -1, 0), normalised.
    const Vector3 expected(2.0f / std::sqrt(5.0f), -1.0f / std::sqrt(5.0f), 0.0f);
    ASSERT_EQ(g.tangents.size(), 3u);
    for (const Vector3& t : g.tangents) {
        ExpectNear(t, expected, "collinear");
    }
}

// The quad's tangent direction is X, the same as these normals. Taking out the part along the
// normal leaves nothing, and normalising that remainder without a guard would give NaN.
TEST_F(QxcTangents, TangentAlongTheNormalStaysNearZero) {
    Mesh3 quad("quad");
    quad.CreateQuad(-1, 1, -1, 1, 0);
    quad.normals.assign(4, Vector3(1, 0, 0));
    quad.CalculateTangents();
    for (const Vector3& t : quad.tangents) {
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
        EXPECT_LT(t.length(), 1e-6f);
    }
}

TEST_F(QxcTangents, LeftAloneWithTangentsOrWithoutNormals) {
    Mesh3 withTangents("a");
    withTangents.CreateQuad(-1, 1, -1, 1, 0);
    withTangents.normals.assign(4, Vector3(0, 0, 1));
    // One entry for four vertices: a non-empty array is enough to stop the calculation, whatever
    // its length.
    withTangents.tangents = {{0, 9, 0}};
    withTangents.CalculateTangents();
    EXPECT_EQ(withTangents.tangents, std::vector<Vector3>{Vector3(0, 9, 0)});

    Mesh3 withoutNormals("b");
    withoutNormals.CreateQuad(-1, 1, -1, 1, 0);
    withoutNormals.CalculateTangents();
    EXPECT_TRUE(withoutNormals.tangents.empty());
    EXPECT_TRUE(os_->Lines().empty());
}

TEST_F(QxcTangents, ShortArraysAndStrayIndicesAreNotRead) {
    Mesh3 shortTexture("meshes/short");
    shortTexture.CreateQuad(-1, 1, -1, 1, 0);
    shortTexture.normals.assign(4, Vector3(0, 0, 1));
    shortTexture.texCoords[0].resize(3);
    shortTexture.CalculateTangents();
    EXPECT_TRUE(shortTexture.tangents.empty());
    ASSERT_EQ(os_->Lines().size(), 1u);
    EXPECT_NE(os_->Lines()[0].find("meshes/short"), std::string::npos);

    Mesh3 shortNormals("meshes/short_normals");
    shortNormals.CreateQuad(-1, 1, -1, 1, 0);
    shortNormals.normals.assign(2, Vector3(0, 0, 1));
    shortNormals.CalculateTangents();
    EXPECT_TRUE(shortNormals.tangents.empty());
    // The recorder keeps its lines for the whole test, so this is one line for each of the two
    // refused meshes.
    EXPECT_EQ(os_->Lines().size(), 2u);

    Mesh3 stray("stray");
    stray.CreateQuad(-1, 1, -1, 1, 0);
    stray.normals.assign(4, Vector3(0, 0, 1));
    // Only (0, 1, 2) is usable: 4000 is far beyond the four vertices, and the last two indices
    // form no triangle. Vertex 3 is therefore reached by nothing and keeps a default Vector3.
    stray.indexBuffers[0] = {0, 1, 2, 0, 2, 4000, 0, 2};  // a stray index and an incomplete triangle
    stray.CalculateTangents();
    ASSERT_EQ(stray.tangents.size(), 4u);
    ExpectNear(stray.tangents[1], Vector3(1, 0, 0), "from the first triangle");
    EXPECT_EQ(stray.tangents[3], Vector3());
}

} // namespace

/*
 * Checks the shape builders against hand-counted vertices and indices. Two styles are covered:
 * methods that fill a Mesh3, and free functions that fill position, texture coordinate and index
 * vectors and return false when they refuse the counts. Exact small shapes come first, then a
 * sweep over small counts that compares sizes with formulas, then counts around the 16-bit index
 * limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qxc/mesh3.h"
#include "qxc/shapes.h"

namespace {

using QXC::Mesh3;
using QXC::Vector2;
using QXC::Vector3;
using Indices = std::vector<std::uint16_t>;

void ExpectNear(const Vector3& a, const Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(QxcShapes, GeometryBuilders) {
    Mesh3 quad("quad");
    quad.CreateQuad(-0.15f, 0.15f, 0.0f, 0.9f, 0.5f);
    EXPECT_EQ(quad.positions, (std::vector<Vector3>{{-0.15f, 0, 0.5f}, {0.15f, 0, 0.5f}, {0.15f, 0.9f, 0.5f}, {-0.15f, 0.9f, 0.5f}}));
    EXPECT_EQ(quad.indexBuffers[0], (Indices{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(quad.texCoords[0].size(), 4u);
    // The bottom left corner takes texture y = 1, not 0.
    EXPECT_EQ(quad.texCoords[0][0].y, 1.0f);
    EXPECT_EQ(quad.texCoords[1][2].x, 1.0f);
    EXPECT_TRUE(quad.normals.empty());
    // A second quad does not offset its indices.
    quad.CreateQuad(0, 1, 0, 1, 0);
    EXPECT_EQ(quad.positions.size(), 8u);
    EXPECT_EQ(quad.indexBuffers[0], (Indices{0, 1, 2, 0, 2, 3, 0, 1, 2, 0, 2, 3}));

    Mesh3 particles("particles");
    particles.CreateParticleQuads(0);
    EXPECT_TRUE(particles.positions.empty() && particles.indexBuffers[0].empty() && particles.texCoords[0].empty());
    particles.CreateParticleQuads(3);
    ASSERT_EQ(particles.positions.size(), 12u);
    // Vertex 9 belongs to quad 9 / 4 = 2, and that number is expected in all three coordinates.
    EXPECT_EQ(particles.positions[9], Vector3(2, 2, 2));
    EXPECT_EQ(particles.texCoords[1].size(), 12u);
    // Unlike CreateQuad, this builder offsets its indices: the third quad starts at entry 2 * 6 =
    // 12 and counts from vertex 2 * 4 = 8.
    EXPECT_EQ(Indices(particles.indexBuffers[0].begin() + 12, particles.indexBuffers[0].end()), (Indices{8, 9, 10, 8, 10, 11}));

    Mesh3 sparks("sparks");
    sparks.CreateSparkCross();
    EXPECT_EQ(sparks.positions.size(), 8u);
    EXPECT_EQ(sparks.positions[6], Vector3(0, -1, -1));
    EXPECT_EQ(sparks.indexBuffers[0], (Indices{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));
    EXPECT_TRUE(sparks.texCoords[0].empty());
}

TEST(QxcShapes, LensFlareStrip) {
    Mesh3 flare("flare");
    flare.CreateLensFlare();
    ASSERT_EQ(flare.positions.size(), 20u);
    ASSERT_EQ(flare.texCoords[0].size(), 20u);
    ASSERT_EQ(flare.indexBuffers[0].size(), 30u);
    ExpectNear(flare.positions[0], Vector3(-1.0f, -0.05f, 0.0f), "quad 0 corner 0");
    ExpectNear(flare.positions[3], Vector3(1.0f, 0.05f, 0.0f), "quad 0 corner 3");
    const float depths[5] = {0.0f, 0.35f, 0.6f, 0.85f, 1.1f};
    // The quads show columns a quarter of the texture wide, and two of the columns are used twice.
    const float u0[5] = {0.0f, 0.75f, 0.5f, 0.5f, 0.75f};
    for (int q = 0; q < 5; ++q) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(flare.positions[4 * q + c].z, depths[q], 1e-6f) << q;
        }
        EXPECT_EQ(flare.texCoords[0][4 * q].x, u0[q]) << q;
        EXPECT_EQ(flare.texCoords[0][4 * q + 3].x, u0[q] + 0.25f) << q;
        EXPECT_EQ(flare.texCoords[0][4 * q + 3].y, 1.0f) << q;
    }
    ExpectNear(flare.positions[19], Vector3(0.18f, 0.18f, 1.1f), "quad 4 corner 3");
    // Entry 4 * 6 = 24 is where quad 4 begins, and its corners 0 1 2 and 2 1 3 are shifted by 4 *
    // 4 = 16.
    EXPECT_EQ(Indices(flare.indexBuffers[0].begin() + 24, flare.indexBuffers[0].end()), (Indices{16, 17, 18, 18, 17, 19}));
}

TEST(QxcShapes, SphereConeCylinderAndCube) {
    std::vector<Vector3> p;
    std::vector<Vector2> t;
    Indices i;
    ASSERT_TRUE(QXC::CreateSphere(p, t, i, 30, 15));
    // A row has one vertex more than there are slices, so 31 * 16 = 496, and 30 * 15 quads of six
    // indices give 2700.
    EXPECT_EQ(p.size(), 496u);
    EXPECT_EQ(t.size(), 496u);
    EXPECT_EQ(i.size(), 2700u);
    for (int j = 0; j <= 30; ++j) {
        ExpectNear(p[j], Vector3(0, 1, 0), "pole " + std::to_string(j));
        ExpectNear(p[15 * 31 + j], Vector3(0, -1, 0), "south pole");
    }
    EXPECT_EQ((Indices{i[0], i[1], i[2], i[3], i[4], i[5]}), (Indices{0, 1, 31, 31, 1, 32}));

    p.clear(); t.clear(); i.clear();
    ASSERT_TRUE(QXC::CreateCone(p, t, i, 4, 1));
    // Apex and base centre come first, then a ring of slices + 1 vertices, here 5, the last one
    // closing the circle.
    ASSERT_EQ(p.size(), 2u + 5u);
    EXPECT_EQ(p[0], Vector3(0, 0, 1));
    EXPECT_EQ(p[1], Vector3(0, 0, 0));
    for (int m = 0; m < 5; ++m) {
        EXPECT_EQ(p[2 + m].z, 0.0f);
        EXPECT_NEAR(std::hypot(p[2 + m].x, p[2 + m].y), 1.0f, 1e-6f);
    }
    ExpectNear(p[3], Vector3(1, 0, 0), "quarter turn");  // (sin, cos) of 90 degrees
    // Apex and base triangles only.
    EXPECT_EQ(i, (Indices{3, 2, 0, 2, 3, 1, 4, 3, 0, 3, 4, 1, 5, 4, 0, 4, 5, 1, 6, 5, 0, 5, 6, 1}));

    p.clear(); t.clear(); i.clear();
    // Rings have 5 vertices, so the second starts at 2 + 5 = 7. Five steps of 90 degrees make 450,
    // the same direction as 90. The first ring lies half way to the apex, at z = 0.5.
    ASSERT_TRUE(QXC::CreateCone(p, t, i, 4, 2));
    // The angle keeps growing into the second ring: its first vertex is one step past 2 pi.
    ExpectNear(p[7], Vector3(1, 0, 0), "second ring start");
    EXPECT_NEAR(p[7].z, 0.0f, 1e-6f);
    EXPECT_NEAR(p[2].z, 0.5f, 1e-6f);

    p.clear(); t.clear(); i.clear();
    Indices lines;
    // A ring count of 1 still gives two rings, one at each end, stored after two leading vertices.
    ASSERT_TRUE(QXC::CreateCylinder(p, t, i, 15, 1, &lines));
    ASSERT_EQ(p.size(), 2u + 2u * 16u);
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(p[2 + m].z, 1.0f);
        EXPECT_EQ(p[18 + m].z, -1.0f);
    }
    EXPECT_EQ(i.size(), 15u * 4u * 3u);
    ASSERT_EQ(lines.size(), 30u + 60u);
    // The partner of vertex k + 3 is k + 18, not k + 19, because the angle runs on from one ring
    // to the next: vertex 18 is 16 steps of 24 degrees, 384 in total, the same direction as vertex
    // 3 at 24.
    for (std::uint16_t k = 0; k < 15; ++k) {
        EXPECT_EQ(lines[2 * k], k + 3);
        EXPECT_EQ(lines[2 * k + 1], k + 18);
        // Paired vertices lie one above the other.
        EXPECT_NEAR(p[lines[2 * k]].x, p[lines[2 * k + 1]].x, 1e-5f);
        EXPECT_NEAR(p[lines[2 * k]].y, p[lines[2 * k + 1]].y, 1e-5f);
    }
    EXPECT_EQ((Indices{lines[30], lines[31], lines[32], lines[33]}), (Indices{3, 2, 18, 19}));

    p.clear(); i.clear(); lines.clear();
    // CreateCube gives no texture coordinates, so this entry must still be alone afterwards,
    // neither removed nor added to.
    std::vector<Vector2> unused = {{7, 7}};
    ASSERT_TRUE(QXC::CreateCube(p, unused, i, &lines));
    EXPECT_EQ(p.size(), 8u);
    EXPECT_EQ(p[6], Vector3(1, 1, 1));
    EXPECT_EQ(i.size(), 36u);
    EXPECT_EQ((Indices{i[30], i[31], i[32], i[33], i[34], i[35]}), (Indices{0, 1, 5, 5, 4, 0}));
    EXPECT_EQ(lines.size(), 24u);
    EXPECT_EQ((Indices{lines[22], lines[23]}), (Indices{3, 7}));
    EXPECT_EQ(unused.size(), 1u);
    Indices noLines;
    p.clear(); i.clear();
    ASSERT_TRUE(QXC::CreateCube(p, unused, i, nullptr));
    EXPECT_EQ(i.size(), 36u);
}

TEST(QxcShapes, EveryIndexNamesAVertex) {
    for (int s = 0; s <= 20; ++s) {
        for (int n = 0; n <= 6; ++n) {
            const std::string what = "slices " + std::to_string(s) + " count " + std::to_string(n);
            struct Built { const char* shape; bool ok; bool expected; std::size_t vertices; std::size_t indices; };
            std::vector<Vector3> p[3];
            std::vector<Vector2> t[3];
            Indices i[3];
            Indices lines;
            const int rings = n > 2 ? n : 2;
            // Without slices the sphere refuses, while the cone (given a ring) and the cylinder
            // place vertices but have no indices. As an example, a cone of 4 slices and 2 rings
            // has 2 + 2 * 5 = 12 vertices and 3 * 4 * 4 = 48 indices.
            const Built built[] = {
                {"sphere", QXC::CreateSphere(p[0], t[0], i[0], s, n), s >= 1 && n >= 1,
                 std::size_t((s + 1) * (n + 1)), std::size_t(6 * s * n)},
                {"cone", QXC::CreateCone(p[1], t[1], i[1], s, n), n >= 1, std::size_t(2 + n * (s + 1)),
                 std::size_t(3 * s * (2 + 2 * (n - 1)))},
                {"cylinder", QXC::CreateCylinder(p[2], t[2], i[2], s, n, &lines), true, std::size_t(2 + rings * (s + 1)),
                 std::size_t(3 * s * (2 + 2 * (rings - 1)))},
            };
            for (int k = 0; k < 3; ++k) {
                const Built& b = built[k];
                ASSERT_EQ(b.ok, b.expected) << b.shape << " " << what;
                if (!b.ok) {
                    // A refused build must not leave a partial shape behind.
                    EXPECT_TRUE(p[k].empty() && i[k].empty()) << b.shape << " " << what;
                    continue;
                }
                EXPECT_EQ(p[k].size(), b.vertices) << b.shape << " " << what;
                EXPECT_EQ(t[k].size(), b.vertices) << b.shape << " " << what;
                EXPECT_EQ(i[k].size(), b.indices) << b.shape << " " << what;
                for (std::uint16_t index : i[k]) {
                    ASSERT_LT(index, p[k].size()) << b.shape << " " << what;
                }
                // Zero slices are part of the sweep, where an angle divided by the slice count
                // would not be finite.
                for (const Vector3& v : p[k]) {
                    ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << b.shape << " " << what;
                }
            }
            // Three lines per slice at two indices each; further rings add none.
            EXPECT_EQ(lines.size(), std::size_t(2 * s * 3)) << what;
            for (std::uint16_t index : lines) {
                ASSERT_LT(index, p[2].size()) << what;
            }
        }
    }
}

TEST(QxcShapes, CountsBeyondSixteenBitIndicesBuildNothing) {
    std::vector<Vector3> p;
    std::vector<Vector2> t;
    Indices i;
    // 301 * 301 = 90601 vertices are more than 16-bit indices can name; the cone and the cylinder
    // would need 2 + 300 * 301 = 90302.
    EXPECT_FALSE(QXC::CreateSphere(p, t, i, 300, 300));
    EXPECT_FALSE(QXC::CreateCone(p, t, i, 300, 300));
    EXPECT_FALSE(QXC::CreateCylinder(p, t, i, 300, 300, nullptr));
    EXPECT_FALSE(QXC::CreateSphere(p, t, i, -1, 4));
    EXPECT_TRUE(p.empty() && t.empty() && i.empty());
    // 256 rows of 256 vertices use the indices 0 to 65535, the full 16-bit range, so the limit
    // itself must still be accepted.
    EXPECT_TRUE(QXC::CreateSphere(p, t, i, 255, 255));  // exactly 65536 vertices
    EXPECT_EQ(p.size(), 65536u);
}

} // namespace

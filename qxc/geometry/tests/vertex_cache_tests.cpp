/*
 * Checks the triangle reordering for the vertex cache from the inside out: the score tables, the
 * score of one vertex, the reordering of a bare index list, and finally
 * Mesh3::OptimizeVertexCache, which also renumbers the vertex arrays. A higher score makes a
 * triangle come earlier. Reordering returns no value when one vertex has too many corners, and the
 * mesh must then stay as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "qxc/mesh3.h"
#include "qxc/vertex_cache.h"

namespace {

using QXC::Mesh3;
using QXC::Vector2;
using QXC::Vector3;
using QXC::Vector4;

// Scores are integers. The valence entries follow 14562 / sqrt(n): n = 4 gives 7281 and n = 31
// gives 2615, so vertices with few triangles left are favoured. Positions 0 to 2 share one score,
// because the three vertices of the latest triangle should not depend on their order within it;
// from position 3 on the score falls strictly.
TEST(QxcVertexCache, ScoreTables) {
    const QXC::ForsythScoreTables t = QXC::BuildForsythScoreTables();
    EXPECT_EQ(t.cachePosition[0], 5460);
    EXPECT_EQ(t.cachePosition[1], 5460);
    EXPECT_EQ(t.cachePosition[2], 5460);
    EXPECT_EQ(t.cachePosition[3], 7281);
    EXPECT_EQ(t.cachePosition[31], 46);
    EXPECT_EQ(t.valence[0], 0);
    EXPECT_EQ(t.valence[1], 14562);
    EXPECT_EQ(t.valence[4], 7281);
    EXPECT_EQ(t.valence[31], 2615);
    for (int p = 4; p < 32; ++p) {
        EXPECT_LT(t.cachePosition[p], t.cachePosition[p - 1]) << "position " << p;
    }

    EXPECT_EQ(QXC::ForsythVertexScore(t, 0, 0), 0) << "no triangle left";
    EXPECT_EQ(QXC::ForsythVertexScore(t, 1, -1), 14562) << "not cached";
    // The arguments are the triangles left and the cache position, and the two table entries are
    // added. With valence 32 below, the valence part drops to 0 and only the 5460 of position 0
    // remains.
    EXPECT_EQ(QXC::ForsythVertexScore(t, 4, 3), 7281 + 7281);
    EXPECT_EQ(QXC::ForsythVertexScore(t, 32, 0), 5460) << "valence past the table";
}

std::vector<std::int32_t> Reorder(const std::vector<std::int32_t>& indices, int vertexCount) {
    const auto out = QXC::ForsythReorder(indices.data(), static_cast<int>(indices.size() / 3), vertexCount);
    EXPECT_TRUE(out.has_value());
    // An absent result becomes an empty list, so a refusal shows up as a failed comparison and
    // does not throw.
    return out.value_or(std::vector<std::int32_t>());
}

struct ReorderCase {
    const char* name;
    std::vector<std::int32_t> input;
    int vertexCount;
    std::vector<std::int32_t> expected;
};

TEST(QxcVertexCache, ReorderCases) {
    // In the third case, once (0, 1, 2) is out, (1, 3, 2) scores about 46070 against about 40610
    // for (3, 7, 2), as it has two cached vertices. In the last case vertex 0 fills two corners
    // and counts with valence 2, so (0, 0, 1) starts at about 30890 and loses to (1, 2, 3) at
    // about 39420.
    const ReorderCase cases[] = {
        {"single triangle stays", {0, 1, 2}, 3, {0, 1, 2}},
        {"tied disconnected triangles keep their order", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        // The lone triangle has the highest start score (three valence-1 vertices); the scan
        // then resumes at triangle 0, and its cached vertices pick (1, 3, 2) over (3, 7, 2).
        {"highest score starts, scan resumes, cache leads",
         {0, 1, 2, 1, 3, 2, 4, 5, 6, 3, 7, 2},
         8,
         {4, 5, 6, 0, 1, 2, 1, 3, 2, 3, 7, 2}},
        {"second triangle shares the cached edge", {0, 1, 2, 4, 5, 6, 2, 1, 3}, 7, {4, 5, 6, 0, 1, 2, 2, 1, 3}},
        {"repeated vertex", {0, 0, 1, 1, 2, 3}, 4, {1, 2, 3, 0, 0, 1}},
    };
    for (const ReorderCase& c : cases) {
        EXPECT_EQ(Reorder(c.input, c.vertexCount), c.expected) << c.name;
    }
}

TEST(QxcVertexCache, ReorderIsAPermutationOfTheTriangles) {
    // Random meshes with many repeated vertices, so cache positions go stale.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        const int vertexCount = 1 + static_cast<int>(random() % 40);
        const int triangleCount = static_cast<int>(random() % 200);
        std::vector<std::int32_t> input;
        for (int i = 0; i < 3 * triangleCount; ++i) {
            input.push_back(static_cast<std::int32_t>(random() % static_cast<unsigned>(vertexCount)));
        }
        const auto out = QXC::ForsythReorder(input.data(), triangleCount, vertexCount);
        // With few vertices and many triangles a vertex can pass the corner limit: 100 triangles
        // on a single vertex give it 300 corners. Such rounds have no order to check.
        if (!out) {
            continue;
        }
        // Sorts whole triangles but keeps the corner order inside each one, so a rotated or
        // flipped triangle would count as a difference.
        auto triangles = [](const std::vector<std::int32_t>& v) {
            std::vector<std::vector<std::int32_t>> t;
            for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
                t.push_back({v[i], v[i + 1], v[i + 2]});
            }
            std::sort(t.begin(), t.end());
            return t;
        };
        EXPECT_EQ(triangles(*out), triangles(input)) << "round " << round;
    }
}

// The fan puts vertex 0 into each triangle, and 255 triangles reach up to vertex 256, hence 257
// vertices. One more triangle gives vertex 0 its 256th corner, this time in the last place of the
// triple.
TEST(QxcVertexCache, CornerLimit) {
    std::vector<std::int32_t> fan;
    for (int t = 0; t < 255; ++t) {
        fan.insert(fan.end(), {0, 1 + t, 2 + t});
    }
    EXPECT_TRUE(QXC::ForsythReorder(fan.data(), 255, 257).has_value()) << "255 corners";
    fan.insert(fan.end(), {1, 2, 0});
    EXPECT_FALSE(QXC::ForsythReorder(fan.data(), 256, 257).has_value()) << "256 corners";
}

TEST(QxcVertexCache, GeometryRenumberedInFirstUseOrder) {
    Mesh3 g("g");
    // Vertex 4 is used by nothing; vertex 3 is first used by the second triangle.
    g.indexBuffers[0] = {3, 2, 1, 1, 2, 0};
    // Index 9 lies outside the five vertices, so renumbering this buffer by the same table would
    // read past its end.
    g.indexBuffers[1] = {9, 9, 9};
    for (int v = 0; v < 5; ++v) {
        // Values start at 1, so the data of old vertex 0 can be told from a zeroed slot.
        const float f = static_cast<float>(v + 1);
        g.positions.push_back(Vector3(f, 0, 0));
        g.normals.push_back(Vector3(0, f, 0));
        g.texCoords[0].push_back(Vector2(f, f));
        g.texCoords[2].push_back(Vector2(-f, f));
        g.jointWeights.push_back(Vector4(f, 0, 0, 0));
        g.jointIndices.insert(g.jointIndices.end(), {static_cast<std::uint8_t>(v), 0, 0, static_cast<std::uint8_t>(v)});
    }
    g.OptimizeVertexCache();

    EXPECT_EQ(g.indexBuffers[0], (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(g.indexBuffers[1], (std::vector<std::uint16_t>{9, 9, 9})) << "buffer 1 untouched";
    // Old vertex by new number. The two triangles tie and keep their order, so first use runs 3,
    // 2, 1, 0, and {3, 2, 1, 1, 2, 0} becomes {0, 1, 2, 2, 1, 3}.
    const int oldOf[4] = {3, 2, 1, 0};
    ASSERT_EQ(g.positions.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(oldOf[i] + 1);
        EXPECT_EQ(g.positions[i].x, f) << i;
        EXPECT_EQ(g.normals[i].y, f) << i;
        EXPECT_EQ(g.texCoords[0][i].x, f) << i;
        EXPECT_EQ(g.texCoords[2][i].x, -f) << i;
        EXPECT_EQ(g.jointWeights[i].x, f) << i;
        // Joint indices hold four bytes per vertex and must move as a group; checking the first
        // and last byte shows that the group stayed whole.
        EXPECT_EQ(g.jointIndices[4 * i], oldOf[i]) << i;
        EXPECT_EQ(g.jointIndices[4 * i + 3], oldOf[i]) << i;
    }
    EXPECT_EQ(g.positions[4].x, 0.0f) << "unused vertex moved to the end as zeros";
    EXPECT_EQ(g.normals[4].y, 0.0f);
    EXPECT_EQ(g.jointWeights[4].w, 0.0f);
    EXPECT_EQ(g.jointIndices[16], 0);
    EXPECT_TRUE(g.tangents.empty() && g.colors.empty() && g.texCoords[1].empty()) << "empty arrays stay empty";
}

TEST(QxcVertexCache, GeometryLeftAloneWhenReorderingIsImpossible) {
    Mesh3 empty("empty");
    empty.positions = {Vector3(1, 2, 3)};
    // Without indices no vertex counts as used, so renumbering here would turn the position into
    // zeros.
    empty.OptimizeVertexCache();
    EXPECT_TRUE(empty.indexBuffers[0].empty());
    EXPECT_EQ(empty.positions[0].x, 1.0f);

    Mesh3 fan("fan");
    for (int t = 0; t < 256; ++t) {
        fan.indexBuffers[0].insert(fan.indexBuffers[0].end(), {static_cast<std::uint16_t>(2 + t), static_cast<std::uint16_t>(1 + t), 0});
    }
    for (int v = 0; v < 258; ++v) {
        fan.positions.push_back(Vector3(static_cast<float>(v), 0, 0));
    }
    const std::vector<std::uint16_t> before = fan.indexBuffers[0];
    fan.OptimizeVertexCache();
    EXPECT_EQ(fan.indexBuffers[0], before) << "256 corners on vertex 0";
    EXPECT_EQ(fan.positions[5].x, 5.0f);
}

} // namespace

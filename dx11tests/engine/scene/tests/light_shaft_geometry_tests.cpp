#include "dx11tests/light_shaft_geometry.h"

#include <gtest/gtest.h>

namespace {

// Every point of the unit cone lies between z -1 and 1; the identity keeps it there.
TEST(LightShaftGeometryTest, ConeInFrontOfThePlaneHasNoCap) {
    LightShaftGeometry geometry;
    geometry.AddSpotCone(QXC::Matrix4x4(), QXC::Vector4(0.0f, 0.0f, 1.0f, 2.0f));

    EXPECT_EQ(geometry.positions.size(), 37u);
    EXPECT_EQ(geometry.indices.size(), 210u);
    EXPECT_EQ(geometry.firstIndices, std::vector<int>{0});
    EXPECT_EQ(geometry.indexCounts, std::vector<int>{210});
    EXPECT_EQ(geometry.positions[0], QXC::Vector3(0.0f, 0.0f, -1.0f));
    for (std::uint16_t index : geometry.indices) {
        EXPECT_LT(index, 37u);
    }
    // The first side triangle and the last cap triangle.
    EXPECT_EQ(geometry.indices[0], 0u);
    EXPECT_EQ(geometry.indices[1], 2u);
    EXPECT_EQ(geometry.indices[2], 1u);
    EXPECT_EQ(geometry.indices[207], 1u);
    EXPECT_EQ(geometry.indices[208], 35u);
    EXPECT_EQ(geometry.indices[209], 36u);
}

TEST(LightShaftGeometryTest, RimEnclosesTheUnitCircle) {
    LightShaftGeometry geometry;
    geometry.AddSpotCone(QXC::Matrix4x4(), QXC::Vector4(0.0f, 0.0f, 1.0f, 2.0f));
    for (std::size_t i = 1; i < 37; ++i) {
        const QXC::Vector3& p = geometry.positions[i];
        EXPECT_FLOAT_EQ(p.z, 1.0f);
        EXPECT_GE(p.x * p.x + p.y * p.y, 1.0f - 1e-5f);
    }
    // Rim point 1 at angle 0 lies on +y.
    EXPECT_NEAR(geometry.positions[1].x, 0.0f, 1e-6f);
    EXPECT_GT(geometry.positions[1].y, 1.0f);
}

// The plane z = 0 cuts every apex edge once and no rim edge: 36 cap points, a fan of 34
// triangles over them.
TEST(LightShaftGeometryTest, ConeCutByThePlaneGetsACap) {
    LightShaftGeometry geometry;
    geometry.AddSpotCone(QXC::Matrix4x4(), QXC::Vector4(0.0f, 0.0f, 1.0f, 0.0f));

    EXPECT_EQ(geometry.positions.size(), 37u + 36u);
    EXPECT_EQ(geometry.indexCounts, std::vector<int>{210 + 3 * 34});
    EXPECT_EQ(geometry.indices.size(), static_cast<std::size_t>(210 + 3 * 34));
    for (std::size_t i = 37; i < geometry.positions.size(); ++i) {
        EXPECT_NEAR(geometry.positions[i].z, 0.001f, 1e-5f);
    }
    EXPECT_EQ(geometry.indices[210], 37u);
    EXPECT_EQ(geometry.indices[211], 38u);
    EXPECT_EQ(geometry.indices[212], 39u);
}

// A second cone continues the lists; the light matrix applies with division by w.
TEST(LightShaftGeometryTest, ConesAppendAndTransform) {
    LightShaftGeometry geometry;
    geometry.AddSpotCone(QXC::Matrix4x4(), QXC::Vector4(0.0f, 0.0f, 1.0f, 2.0f));
    QXC::Matrix4x4 m;
    m.Translate(QXC::Vector3(10.0f, 0.0f, 0.0f));
    m.m[15] = 2.0f;
    geometry.AddSpotCone(m, QXC::Vector4(0.0f, 0.0f, 1.0f, 2.0f));

    EXPECT_EQ(geometry.firstIndices, (std::vector<int>{0, 210}));
    EXPECT_EQ(geometry.indexCounts, (std::vector<int>{210, 210}));
    EXPECT_EQ(geometry.indices[210], 37u);
    EXPECT_EQ(geometry.positions[37], QXC::Vector3(5.0f, 0.0f, -0.5f));
}

} // namespace

// A spot light's shadow map rendered with the authored caster shader on llvmpipe and lavapipe:
// a square caster in front of the light leaves its depth in the middle of the map and the
// cleared 1.0 around it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/light_shape.h"
#include "qxc/material.h"
#include "qxc/math_utils.h"
#include "scene5/light.h"
#include "scene5/light_shadow_map.h"
#include "scene5/mesh.h"
#include "scene5/mesh3.h"
#include "scene5/mesh_filter.h"
#include "scene5/testing/driver_test.h"
#include "scene5/testing/test_scene.h"

namespace VTRL {
namespace {

constexpr uint32_t kMapSize = 64;
constexpr float kCasterDistance = 3.0f;
constexpr float kCasterHalfSide = 0.5f;

class OneCasterCuller : public ShadowCasterCuller
{
public:
    explicit OneCasterCuller(Mesh* mesh) : m_bucket{mesh} {}
    void Cull(const QXC::Camera&) override {}
    uint32_t GetVisibleActorCount() const override { return 1; }
    const std::vector<Mesh*>& GetBucket(int32_t) const override { return m_bucket; }

private:
    std::vector<Mesh*> m_bucket;
};

class ShadowDriverTest : public Testing::DriverTest
{
protected:
    void TearDown() override
    {
        QXC::SetZeroToOneDepth(false);
        Testing::DriverTest::TearDown();
    }
};

TEST_P(ShadowDriverTest, SpotShadowHoldsTheCasterDepth)
{
    QXC::SetZeroToOneDepth(::GetInteger(NGL_DEPTH_RANGE) == NGL_ZERO_TO_ONE);

    // A square facing the light (counter-clockwise seen from it), 3 units along its -z axis.
    Mesh3 geometry("square");
    const float s = kCasterHalfSide, z = -kCasterDistance;
    geometry.positions = {{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, s, z}};
    geometry.indexBuffers[0] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(geometry.UploadMesh(0)) << Log();
    QXC::Material material("stone");
    Mesh mesh("square", nullptr, nullptr);
    mesh.geometry = &geometry;
    mesh.currentMaterial = &material;

    Testing::TestScene scene;
    QXC::LightShape shape("spot_shape");
    shape.lightType = 2;
    shape.fovDeg = 60.0f;
    shape.radius = 10.0f;
    shape.castShadow = true;
    Light light(nullptr, "spot", nullptr, nullptr);
    light.shape = &shape;
    Scene5ShadowMeshFilter filter;
    auto map = InitShadowMap(&scene, &light, &filter, kMapSize, [&](QXC::SceneHandler&, MeshFilter&) {
        return std::make_unique<OneCasterCuller>(&mesh);
    });
    ASSERT_NE(map, nullptr);
    map->Update(0);
    BeginCommands();
    map->Render(0);
    SubmitAndWait();
    EXPECT_EQ(map->faces[0].state, 2);

    const std::vector<Testing::ReadTexel> texels = ReadBack(map->GetTexture(), kMapSize, true);
    ASSERT_EQ(texels.size(), size_t{kMapSize} * kMapSize);
    // The square spans u and v within 0.5 +- 0.5 * (0.5 / (3 tan 30°)) = 0.5 +- 0.144.
    const float near = 0.1f, far = map->GetCamera().farZ;
    const float depth = far / (far - near) * (1.0f - near / kCasterDistance);
    int inside = 0, outside = 0;
    for (const Testing::ReadTexel& texel : texels) {
        const float du = std::fabs(texel.u - 0.5f), dv = std::fabs(texel.v - 0.5f);
        if (du < 0.1f && dv < 0.1f) {
            ++inside;
            EXPECT_LT(texel.r, 1.0f) << texel.u << ", " << texel.v;
            EXPECT_NEAR(texel.g, (1.0f - depth) * 20.0f, 0.03f) << texel.u << ", " << texel.v;
        } else if (du > 0.2f || dv > 0.2f) {
            ++outside;
            EXPECT_EQ(texel.r, 1.0f) << texel.u << ", " << texel.v;
            EXPECT_EQ(texel.g, 0.0f) << texel.u << ", " << texel.v;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 1000);
}

// An omni light's cube camera clips at the light's own shadow near and far: a caster 20 units
// along +z, beyond the default far of 10, is in face 4 of the cube with the depth of near 0.5 and
// far 40 (the same window depth for either depth range), and the rest of the face is cleared.
TEST_P(ShadowDriverTest, OmniShadowReachesTheLightsShadowFar)
{
    QXC::SetZeroToOneDepth(::GetInteger(NGL_DEPTH_RANGE) == NGL_ZERO_TO_ONE);

    constexpr float kDistance = 20.0f, kHalfSide = 4.0f, kNear = 0.5f, kFar = 40.0f;
    Mesh3 geometry("far_square");
    const float s = kHalfSide, z = kDistance;
    geometry.positions = {{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, s, z}};
    geometry.indexBuffers[0] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(geometry.UploadMesh(0)) << Log();
    QXC::Material material("stone");
    material.twoSided = true;
    Mesh mesh("far_square", nullptr, nullptr);
    mesh.geometry = &geometry;
    mesh.currentMaterial = &material;

    Testing::TestScene scene;
    QXC::LightShape shape("omni_shape");
    shape.lightType = 1;
    shape.radius = 50.0f;
    shape.castShadow = true;
    Light light(nullptr, "omni", nullptr, nullptr);
    light.shape = &shape;
    light.shadow_near = kNear;
    light.shadow_far = kFar;
    Scene5ShadowMeshFilter filter;
    auto map = InitShadowMap(&scene, &light, &filter, kMapSize, [&](QXC::SceneHandler&, MeshFilter&) {
        return std::make_unique<OneCasterCuller>(&mesh);
    });
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->kind, LightShadowMap::kOmni);
    map->Update(0);
    EXPECT_FLOAT_EQ(map->cube_near, kNear);
    EXPECT_FLOAT_EQ(map->cube_far, kFar);
    BeginCommands();
    map->Render(0);
    SubmitAndWait();

    const std::vector<Testing::ReadTexel> texels = ReadBackCubeFace4(map->GetTexture(), kMapSize, true);
    ASSERT_EQ(texels.size(), size_t{kMapSize} * kMapSize);
    // The square spans 4 / 20 of the face's half width: u and v within 0.5 +- 0.1.
    const float depth = kFar / (kFar - kNear) * (1.0f - kNear / kDistance);
    int inside = 0, outside = 0;
    for (const Testing::ReadTexel& texel : texels) {
        const float du = std::fabs(texel.u - 0.5f), dv = std::fabs(texel.v - 0.5f);
        if (du < 0.07f && dv < 0.07f) {
            ++inside;
            EXPECT_LT(texel.r, 1.0f) << texel.u << ", " << texel.v;
            EXPECT_NEAR(texel.g, (1.0f - depth) * 20.0f, 0.03f) << texel.u << ", " << texel.v;
        } else if (du > 0.15f || dv > 0.15f) {
            ++outside;
            EXPECT_EQ(texel.r, 1.0f) << texel.u << ", " << texel.v;
        }
    }
    EXPECT_GT(inside, 40);
    EXPECT_GT(outside, 1000);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ShadowDriverTest,
                         ::testing::Values(Testing::DriverApi::OpenGL, Testing::DriverApi::Vulkan),
                         Testing::DriverApiName);

}  // namespace
}  // namespace VTRL

/*
 * Checks the corner order of a box and the orthographic light camera fitted around a box. The fit
 * tests start from a box in world space, pass a light position and direction, and compare the
 * resulting bounds with values worked out by hand in the light's view space.
 */
#include <gtest/gtest.h>

#include "dx11tests/shadow_camera.h"
#include "qxc/camera.h"
#include "qxc/matrix4x4.h"

namespace {

TEST(BoxCornersTest, XChangesFastestThenZThenY) {
    const QXC::AABB box(QXC::Vector3(1, 2, 3), QXC::Vector3(4, 5, 6));
    QXC::Vector4 corners[8];
    QXC::GetCorners(box, corners);
    // Bit 0 of the index picks the larger x, bit 1 the larger z and bit 2 the larger y: corner 5
    // is (4, 5, 3).
    const QXC::Vector4 expected[8] = {{1, 2, 3, 1}, {4, 2, 3, 1}, {1, 2, 6, 1}, {4, 2, 6, 1},
                                      {1, 5, 3, 1}, {4, 5, 3, 1}, {1, 5, 6, 1}, {4, 5, 6, 1}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(corners[i], expected[i]) << i;
    }
}

TEST(FitShadowOrthoTest, BoundsAreTheBoxInLightView) {
    QXC::Camera camera;
    // The perspective values and the portrait flag are set first so that the checks below prove
    // the fit overwrites them.
    camera.Perspective(60.0f, 200, 100, 1.0f, 50.0f);
    camera.portrait = true;
    const QXC::AABB box(QXC::Vector3(-1, -2, -10), QXC::Vector3(1, 2, -5));
    // Light shining towards +z: the camera looks along -z, so view space is world space.
    QXC::FitShadowOrtho(camera, box, QXC::Vector3(0, 0, 0), QXC::Vector3(0, 0, 1));

    EXPECT_EQ(camera.eye, QXC::Vector3(0, 0, 0));
    EXPECT_EQ(camera.center, QXC::Vector3(0, 0, -1));
    EXPECT_EQ(camera.up, QXC::Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(camera.left, -1.0f);
    EXPECT_FLOAT_EQ(camera.right, 1.0f);
    EXPECT_FLOAT_EQ(camera.bottom, -2.0f);
    EXPECT_FLOAT_EQ(camera.top, 2.0f);
    // Near and far are the smallest and largest view-space z, not distances from the eye, hence
    // negative here.
    EXPECT_FLOAT_EQ(camera.nearZ, -10.0f);
    EXPECT_FLOAT_EQ(camera.farZ, -5.0f);
    EXPECT_FLOAT_EQ(camera.aspect, 0.5f);
    EXPECT_FLOAT_EQ(camera.fov, 0.0f);
    EXPECT_FALSE(camera.portrait);
    EXPECT_TRUE(camera.projection == QXC::Matrix4x4::OrthoBox(QXC::Vector3(-1, -2, -10), QXC::Vector3(1, 2, -5)));

    // The whole box lands inside the light camera's clip volume.
    camera.Update(false);
    EXPECT_TRUE(camera.IsVisible(box));
    // This box lies within the y and z bounds; only its x from 3 to 4, beyond the right edge at 1,
    // rules it out.
    EXPECT_FALSE(camera.IsVisible(QXC::AABB(QXC::Vector3(3, 0, -8), QXC::Vector3(4, 1, -7))));
}

TEST(FitShadowOrthoTest, TurnedLightRotatesTheBounds) {
    QXC::Camera camera;
    const QXC::AABB box(QXC::Vector3(-1, -1, -3), QXC::Vector3(1, 1, 3));
    // Looking along -x from x = 10: view x is world -z and view z is world x - 10.
    QXC::FitShadowOrtho(camera, box, QXC::Vector3(10, 0, 0), QXC::Vector3(1, 0, 0));
    EXPECT_NEAR(camera.left, -3.0f, 1e-5f);
    EXPECT_NEAR(camera.right, 3.0f, 1e-5f);
    EXPECT_NEAR(camera.nearZ, -11.0f, 1e-5f);
    EXPECT_NEAR(camera.farZ, -9.0f, 1e-5f);
    // Width over height: (3 + 3) / (1 + 1) = 3.
    EXPECT_NEAR(camera.aspect, 3.0f, 1e-5f);
}

} // namespace

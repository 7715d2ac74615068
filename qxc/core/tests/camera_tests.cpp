/*
 * Checks the camera's matrices, frustum planes and corner rays, then the plane-based culling
 * helpers and the portal's room ordering. Expected values are worked out from simple poses and
 * compared with a tolerance where rounding matters. The camera tests share a fixture because the
 * depth range is a process-wide switch. After Perspective or LookAt, Update has to run before
 * planes or viewProjection are read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "qxc/camera.h"
#include "qxc/convex_culling.h"
#include "qxc/math_utils.h"
#include "qxc/xportal.h"
#include "qxc/xroom.h"

namespace {

using QXC::AABB;
using QXC::Camera;
using QXC::Matrix4x4;
using QXC::Vector3;
using QXC::Vector4;

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(const Vector4& a, const Vector4& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

AABB Cube(const Vector3& center, float edge) {
    const Vector3 h(edge / 2, edge / 2, edge / 2);
    return AABB(center - h, center + h);
}

class QxcCamera : public ::testing::Test {
protected:
    // Puts the depth switch back even when a test stops early, so the next camera is built for the
    // -1 to 1 range.
    void TearDown() override { QXC::SetZeroToOneDepth(false); }
};

TEST_F(QxcCamera, DefaultCameraLooksAlongPositiveZ) {
    const Camera camera;
    // The pair fits far / (far - near) and -near * far / (far - near): near 0.001 and far 100 give
    // 100 / 99.999 = 1.00001 and -0.1 / 99.999 = -0.00100001.
    EXPECT_NEAR(camera.depthA, 1.00001f, 1e-6f);
    EXPECT_NEAR(camera.depthB, -0.0010000101f, 1e-9f);
    // A 60 degree field of view leaves 30 degrees on each side, so the side normals consist of cos
    // 30 = 0.866 and sin 30 = 0.5, and they point inwards.
    ExpectNear(camera.planes[0], {-0.866025f, 0, 0.5f, 0});
    ExpectNear(camera.planes[1], {0.866025f, 0, 0.5f, 0});
    for (const Vector4& p : camera.planes) {
        EXPECT_NEAR(p.xyz().length(), 1.0f, 1e-5f);
    }
    EXPECT_TRUE(camera.IsVisible(Cube({0, 0, 10}, 1)));
    EXPECT_FALSE(camera.IsVisible(Cube({0, 0, -10}, 1)));
    EXPECT_FALSE(camera.IsVisible(Cube({0, 0, 200}, 1)));   // beyond far
    EXPECT_TRUE(camera.IsVisible(Cube({0, 0, 100}, 1)));    // straddles far
    // At z = 10 the frustum reaches 10 * tan 30 = 5.77 sideways, while this cube starts at x =
    // 29.5.
    EXPECT_FALSE(camera.IsVisible(Cube({30, 0, 10}, 1)));   // off to the side
}

// The near and far planes pass through the points at the near and far distance, for both ranges.
TEST_F(QxcCamera, NearAndFarPlanesFollowTheDepthRange) {
    for (bool zeroToOne : {false, true}) {
        SCOPED_TRACE(zeroToOne);
        QXC::SetZeroToOneDepth(zeroToOne);
        Camera camera;
        camera.Perspective(60, 800, 600, 1, 50);
        camera.LookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
        camera.Update();
        // Looking along -z, near 1 and far 50 lie at z = -1 and z = -50. A point on a plane gives
        // zero, and the near plane is positive beyond z = -1.
        EXPECT_NEAR(camera.planes[5].dot(Vector4(0, 0, -1, 1)), 0.0f, kEps);
        EXPECT_NEAR(camera.planes[4].dot(Vector4(0, 0, -50, 1)), 0.0f, 1e-3f);
        EXPECT_GT(camera.planes[5].dot(Vector4(0, 0, -2, 1)), 0.0f);
        EXPECT_LT(camera.planes[5].dot(Vector4(0, 0, -0.5f, 1)), 0.0f);
    }
}

TEST_F(QxcCamera, PortraitKeepsAspectAboveOneAndTurnsTheViewProjection) {
    Camera camera;
    camera.Perspective(60, 720, 1280, 0.1f, 100);
    EXPECT_TRUE(camera.portrait);
    EXPECT_FLOAT_EQ(camera.aspect, 1280.0f / 720.0f);
    camera.Update();
    Matrix4x4 plain;
    Matrix4x4::Multiply(plain, camera.view, camera.projection);
    Matrix4x4 rz;
    rz.Rotate(90, {0, 0, 1}, true);
    Matrix4x4 turned;
    // Multiply puts its second operand on the left, so the quarter turn acts after the projection,
    // in clip space.
    Matrix4x4::Multiply(turned, plain, rz);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(camera.viewProjection[i], turned[i], 1e-5f) << i;
    }
    // x of clip space is the old y: a point up the view's y lands on -x.
    const Vector4 clip = camera.viewProjection * Vector4(0, 1, 5, 1);
    EXPECT_LT(clip.x, 0.0f);
    EXPECT_NEAR(clip.y, 0.0f, kEps);

    camera.Perspective(60, 1280, 720, 0.1f, 100);
    EXPECT_FALSE(camera.portrait);
}

TEST_F(QxcCamera, WithoutThePortraitFlagATallViewportIsNotTurned) {
    QXC::g_portraitMode = false;
    Camera camera;
    camera.Perspective(60, 720, 1280, 0.1f, 100);
    // Perspective has read the mode by now. The fixture does not restore it, so it goes back on
    // here for the tests that follow.
    QXC::g_portraitMode = true;
    EXPECT_FALSE(camera.portrait);
    EXPECT_FLOAT_EQ(camera.aspect, 720.0f / 1280.0f);
}

TEST_F(QxcCamera, OrthoKeepsTheDepthPairAndMarksFovZero) {
    Camera camera;
    camera.SetNearFar(1, 10);
    const float a = camera.depthA;
    const float b = camera.depthB;
    camera.Ortho(-4, 4, -2, 2, 0.5f, 20);
    EXPECT_EQ(camera.depthA, a);
    EXPECT_EQ(camera.depthB, b);
    // Ortho writes nearZ but leaves depthNear at the 1 from SetNearFar, so the two differ here.
    EXPECT_EQ(camera.depthNear, 1.0f);
    EXPECT_EQ(camera.fov, 0.0f);
    EXPECT_EQ(camera.width, 8.0f);
    EXPECT_EQ(camera.aspect, 2.0f);
    EXPECT_EQ(camera.nearZ, 0.5f);
    EXPECT_TRUE(camera.projection == Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 20));
}

TEST_F(QxcCamera, SetNearFarRecomputesThePairAndProjection) {
    Camera camera;
    camera.SetNearFar(1, 3);
    EXPECT_FLOAT_EQ(camera.depthA, 1.5f);
    EXPECT_FLOAT_EQ(camera.depthB, -1.5f);
    EXPECT_TRUE(camera.projection == Matrix4x4::Perspective(60, 1, 1, 3));
}

TEST_F(QxcCamera, SetViewReproducesLookAtInputs) {
    const Vector3 eye(3, -2, 5);
    const Vector3 target(-1, 4, 0);
    const Camera reference = [&] { Camera c; c.LookAt(eye, target, {0, 1, 0}); return c; }();
    Camera camera;
    camera.SetView(reference.view);
    ExpectNear(camera.eye, eye);
    // A view matrix carries no target distance, so SetView places center one unit ahead of the
    // eye.
    ExpectNear(camera.center - camera.eye, Vector3::NormalizedDifference(target, eye));
    // LookAt's orthonormalised up: perpendicular to the view direction, in the plane of y.
    EXPECT_NEAR(camera.up.dot(camera.center - camera.eye), 0.0f, kEps);
    // Elements 1, 5 and 9 are the second row of the column-major view, which is the camera's up
    // axis in world space.
    ExpectNear(camera.up, {reference.view[1], reference.view[5], reference.view[9]});
    EXPECT_GT(camera.up.y, 0.0f);
}

TEST_F(QxcCamera, CubeFacesLookAlongTheirAxes) {
    Camera camera;
    camera.SetCubeFace({1, 2, 3}, 2);
    ExpectNear(camera.eye, {1, 2, 3});
    ExpectNear(camera.center, {1, 3, 3});
    ExpectNear(camera.up, {0, 0, 1});
}

TEST_F(QxcCamera, ReflectionMirrorsTheViewAndClipsAtThePlane) {
    Camera camera;
    camera.Perspective(60, 512, 512, 0.1f, 100);
    camera.LookAt({0, 2, 0}, {0, 2, 10}, {0, 1, 0});
    // The floor y = 0, normal up.
    const Vector4 floor(0, 1, 0, 0);
    camera.Update(true, floor);
    // The mirrored eye sits at y = -2 looking along +z with up flipped, its x row negated.
    ExpectNear(camera.view.TransformPoint({0, -2, 0}), {0, 0, 0});
    // Mirrored in the floor the point is (1, -1, 10): 3 below the original eye at y = 2 and 10
    // ahead of it, hence y = -3 and z = -10.
    ExpectNear(camera.view.TransformPoint({1, 1, 10}), {-1, -3, -10});
    // A point on the floor lies on the new near plane; below the floor is clipped.
    const Vector4 onFloor = camera.viewProjection * Vector4(1, 0, 10, 1);
    EXPECT_NEAR(onFloor.z / onFloor.w, -1.0f, 1e-3f);
    const Vector4 belowFloor = camera.viewProjection * Vector4(1, -0.5f, 10, 1);
    EXPECT_LT(belowFloor.z / belowFloor.w, -1.0f);
}

TEST_F(QxcCamera, CornerRaysHaveUnitDepth) {
    Camera camera;
    camera.Perspective(90, 200, 100, 1, 10);
    camera.LookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    camera.Update();
    Vector3 world[4];
    camera.CalculateCornerRays(world, false);
    // At depth 1 a 90 degree field gives a half height of tan 45 = 1, and the aspect 200 / 100
    // makes the half width 2.
    ExpectNear(world[0], {-2, -1, -1});
    ExpectNear(world[3], {2, 1, -1});
    Vector3 viewSpace[4];
    camera.CalculateCornerRays(viewSpace, true);
    // The view-space rays are also turned by a quarter: (x, y) becomes (-y, x), so (-2, -1) gives
    // (1, -2).
    ExpectNear(viewSpace[0], {1, -2, -1});
    ExpectNear(viewSpace[1], {1, 2, -1});
    ExpectNear(viewSpace[2], {-1, -2, -1});
    Vector4 corners[4];
    camera.CalculateFrustumCorners(corners);
    ExpectNear(corners[0], {-2, -1, -1, 1});
    ExpectNear(corners[3], {2, 1, -1, 1});
}

TEST_F(QxcCamera, FrustumCornersOfASingularProjectionUseTheIdentity) {
    Camera camera;
    // A zero matrix has no inverse, so the corners come out as the plain clip-space ones.
    camera.projection.Zero();
    Vector4 corners[4];
    camera.CalculateFrustumCorners(corners);
    ExpectNear(corners[0], {-1, -1, -1, 1});
    ExpectNear(corners[3], {1, 1, -1, 1});
}

TEST(QxcConvexCulling, PointInPlanes) {
    // Unit cube around the origin, positive side outside.
    const Vector4 cube[] = {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1}, {0, -1, 0, -1}, {0, 0, 1, -1}, {0, 0, -1, -1}};
    // Expected is 1 inside all planes, 0 when a plane is touched and none excludes the point, and
    // -1 outside. The point (1, 3, 0) gives 0 against the first plane but 2 against the third, and
    // the exclusion wins.
    struct Case { const char* name; Vector3 p; int expected; };
    const Case cases[] = {
        {"inside", {0, 0, 0}, 1}, {"on one face", {1, 0, 0}, 0}, {"on an edge", {1, 1, 0}, 0},
        {"outside one", {2, 0, 0}, -1}, {"outside after on", {1, 3, 0}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QXC::PointInPlanes(cube, 6, c.p), c.expected) << c.name;
    }
    EXPECT_EQ(QXC::PointInPlanes(cube, 0, {9, 9, 9}), 1);
}

TEST(QxcConvexCulling, CullAABB) {
    const Vector4 cube[] = {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1}, {0, -1, 0, -1}, {0, 0, 1, -1}, {0, 0, -1, -1}};
    struct Case { const char* name; AABB box; int expected; };
    // These planes face outwards, unlike the camera's, so a box is excluded once it lies wholly on
    // the positive side of one. The cube at x = 3 spans 2.5 to 3.5, past the plane at x = 1.
    const Case cases[] = {
        {"inside", Cube({0, 0, 0}, 1), 1},
        {"straddles one plane", Cube({1, 0, 0}, 1), 0},
        {"touches a plane", AABB({0, 0, 0}, {1, 0.5f, 0.5f}), 0},
        {"wholly outside one plane", Cube({3, 0, 0}, 1), -1},
        {"outside the last plane", Cube({0, 0, -3}, 1), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QXC::CullAABB(cube, 6, c.box), c.expected) << c.name;
    }
    EXPECT_EQ(QXC::CullAABB(cube, 0, Cube({30, 0, 0}, 1)), 1);
}

TEST(QxcPortal, PlaneAndRoomOrder) {
    QXC::XPortal portal("door");
    EXPECT_EQ(portal.plane, Vector4(0, 0, 0, 1));
    portal.CalculatePlane();  // too few points: unchanged
    EXPECT_EQ(portal.plane, Vector4(0, 0, 0, 1));
    portal.points = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    portal.CalculatePlane();
    // The edges run along x and y, so their cross product is +z, and w is minus the normal's dot
    // product with the first point, -5.
    ExpectNear(portal.plane, {0, 0, 1, -5});

    // Against the plane z = 5 the room centres give +5 for front, -5 for back and +3 for
    // alsoFront.
    QXC::XRoom front("front");
    front.box = Cube({0, 0, 10}, 2);
    QXC::XRoom back("back");
    back.box = Cube({0, 0, 0}, 2);
    QXC::XRoom alsoFront("alsoFront");
    alsoFront.box = Cube({3, 0, 8}, 2);
    EXPECT_EQ(front.GetType(), QXC::OBJECT_ROOM);

    portal.Connect(&front, nullptr);
    EXPECT_EQ(portal.firstRoom, nullptr);
    portal.Connect(&back, &front);
    EXPECT_EQ(portal.firstRoom, &front);
    EXPECT_EQ(portal.secondRoom, &back);
    portal.Connect(&front, &back);
    EXPECT_EQ(portal.firstRoom, &front);
    EXPECT_EQ(portal.secondRoom, &back);
    portal.Connect(&front, &alsoFront);  // both positive: unchanged
    EXPECT_EQ(portal.firstRoom, &front);
    EXPECT_EQ(portal.secondRoom, &back);
}

} // namespace

#pragma once
// The camera record: view inputs, projection inputs, derived matrices and the six normalised
// frustum planes (left, right, bottom, top, far, near; inside where the plane value is >= 0).
// Call Update after changing any input. Angles are degrees; everything is single precision.

#include "qxc/aabb.h"
#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

namespace QXC {

// Whether Perspective turns a viewport taller than wide (true unless a test library says
// otherwise; the Direct3D 11 test base clears it when it renders off screen).
extern bool g_portraitMode;

class Camera {
public:
    Camera();

    void LookAt(const Vector3& eye, const Vector3& center, const Vector3& up);
    // Looks from the position along cube face 0-5.
    void SetCubeFace(const Vector3& position, int face);
    // Keeps the matrix as it is and derives eye, center and up from it.
    void SetView(const Matrix4x4& view);
    // Portrait (width < height while g_portraitMode is set) keeps aspect >= 1 and turns the
    // view-projection by 90 degrees.
    void Perspective(float fovDeg, unsigned width, unsigned height, float nearZ, float farZ);
    // Leaves the depth-linearisation pair as it is.
    void Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // A perspective projection with the stored fov and aspect; for perspective cameras.
    void SetNearFar(float nearZ, float farZ);
    // Rebuilds the derived matrices and planes; with `reflect` the view is mirrored through the
    // plane and the projection's near plane becomes that plane.
    void Update(bool reflect = false, const Vector4& reflectionPlane = Vector4());
    // False when the box lies wholly outside one of the planes.
    bool IsVisible(const AABB& box) const;
    // Rays through the near-plane corners scaled to unit depth, in the order bottom-left,
    // bottom-right, top-left, top-right. Recomputes the depth-linearisation pair.
    void CalculateCornerRays(Vector3 out[4], bool viewSpace);
    // The same corners from the inverted projection: (x/d, y/d, -1, 1/d).
    void CalculateFrustumCorners(Vector4 out[4]) const;

    // Depth linearisation: A = far/(far - near), B = near·far/(near - far).
    float depthA;
    float depthB;
    float depthNear;
    float depthFar;

    Vector3 eye;
    Vector3 center;
    Vector3 up;

    Matrix4x4 view;
    Matrix4x4 projection;
    Matrix4x4 viewProjection;
    // Projection · view without the view's translation.
    Matrix4x4 skyViewProjection;

    // 0 marks an orthographic camera.
    float fov;
    float width;
    float height;
    float aspect;
    float nearZ;
    float farZ;
    float left;
    float right;
    float bottom;
    float top;

    Vector4 planes[6];
    bool portrait;

private:
    void SetDepthPair(float nearValue, float farValue);
};

} // namespace QXC

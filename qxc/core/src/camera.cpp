/*
 * Holds a camera as eye, centre and up vectors plus lens values, and derives from them the
 * matrices and six culling planes. LookAt, SetCubeFace and SetView change only the view side;
 * Perspective, Ortho and SetNearFar change only the projection side. Update must follow them, as
 * it alone rebuilds the combined matrices and the planes that IsVisible reads. Matrices keep their
 * translation in elements 12 to 14.
 */
#include "qxc/camera.h"

#include <cmath>

#include "qxc/math_utils.h"

namespace QXC {

namespace {

Vector4 Row(const Matrix4x4& m, int row) {
    return {m[row], m[4 + row], m[8 + row], m[12 + row]};
}

Vector4 NormalizedPlane(const Vector4& p) {
    return p / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// The plane's normal must have unit length. Across (0, 1, 0, -1) a point at y = 3 has the plane
// value 2 and lands at 3 - 4 = -1.
Vector3 ReflectPoint(const Vector3& p, const Vector4& plane) {
    return p - plane.xyz() * (2.0f * plane.dot(Vector4(p)));
}

} // namespace

// Read only in Perspective, so a change takes effect at the next call of it.
bool g_portraitMode = true;

Camera::Camera()
    : eye(0, 0, 0), center(0, 0, 1), up(0, 1, 0),
      fov(60), width(512), height(512), aspect(1), nearZ(0.001f), farZ(100),
      left(0), right(0), bottom(0), top(0), portrait(false) {
    view = Matrix4x4::LookAt(eye, center, up);
    SetDepthPair(nearZ, farZ);
    projection = Matrix4x4::Perspective(fov, aspect, nearZ, farZ);
    Update();
}

// The pair turns a view distance z into 0..1 depth as depthA + depthB / z. Near 1 and far 101 give
// 1.01 and -1.01: z = 1 yields 0 and z = 101 yields 1. The two distances must differ.
void Camera::SetDepthPair(float nearValue, float farValue) {
    depthNear = nearValue;
    depthFar = farValue;
    depthA = farValue / (farValue - nearValue);
    depthB = nearValue * farValue / (nearValue - farValue);
}

void Camera::LookAt(const Vector3& eye_, const Vector3& center_, const Vector3& up_) {
    eye = eye_;
    center = center_;
    up = up_;
    view = Matrix4x4::LookAt(eye, center, up);
}

void Camera::SetCubeFace(const Vector3& position, int face) {
    Vector3 direction;
    Vector3 faceUp;
    GetCubeFaceVectors(face, direction, faceUp);
    LookAt(position, position + direction, faceUp);
}

// Recovers the vectors from the matrix, so that a later reflecting Update, which starts from eye,
// center and up, matches it. An unrotated view with translation (0, 0, -5) gives eye (0, 0, 5) and
// center (0, 0, 4), one unit ahead.
void Camera::SetView(const Matrix4x4& m) {
    view = m;
    const Vector3 t(m[12], m[13], m[14]);
    // The 3x3 part is a rotation: its transpose undoes it.
    eye = -Vector3(m[0] * t.x + m[1] * t.y + m[2] * t.z,
                   m[4] * t.x + m[5] * t.y + m[6] * t.z,
                   m[8] * t.x + m[9] * t.y + m[10] * t.z);
    center = eye + Vector3(-m[2], -m[6], -m[10]);
    up = Vector3(m[1], m[5], m[9]);
}

void Camera::Perspective(float fovDeg, unsigned width_, unsigned height_, float nearValue, float farValue) {
    fov = fovDeg;
    width = static_cast<float>(width_);
    height = static_cast<float>(height_);
    portrait = g_portraitMode && width < height;
    // In portrait the picture is projected as if lying on its side, so the ratio stays above 1:
    // 720 by 1280 gives 1.78. Update adds the quarter turn.
    aspect = portrait ? height / width : width / height;
    left = right = bottom = top = 0;
    nearZ = nearValue;
    farZ = farValue;
    SetDepthPair(nearValue, farValue);
    projection = Matrix4x4::Perspective(fov, aspect, nearZ, farZ);
}

void Camera::Ortho(float left_, float right_, float bottom_, float top_, float nearValue, float farValue) {
    left = left_;
    right = right_;
    bottom = bottom_;
    top = top_;
    width = right - left;
    height = top - bottom;
    aspect = width / height;
    fov = 0;
    portrait = false;
    nearZ = nearValue;
    farZ = farValue;
    projection = Matrix4x4::Ortho(left, right, bottom, top, nearZ, farZ);
}

// Relies on the fov and aspect of an earlier Perspective; Ortho leaves fov at 0.
void Camera::SetNearFar(float nearValue, float farValue) {
    nearZ = nearValue;
    farZ = farValue;
    SetDepthPair(nearValue, farValue);
    projection = Matrix4x4::Perspective(fov, aspect, nearZ, farZ);
}

// A reflecting call overwrites view and projection but leaves eye, center and up unreflected. Set
// both matrices again before the next Update without reflection.
void Camera::Update(bool reflect, const Vector4& plane) {
    if (reflect) {
        const Vector3 n = plane.xyz();
        const Vector3 reflectedEye = ReflectPoint(eye, plane);
        const Vector3 reflectedCenter = ReflectPoint(center, plane);
        const Vector3 reflectedUp = up - n * (2.0f * n.dot(up));
        view = Matrix4x4::LookAt(reflectedEye, reflectedCenter, reflectedUp);
        // Mirror the x row to keep the triangle winding.
        view[0] = -view[0];
        view[4] = -view[4];
        view[8] = -view[8];
        view[12] = -view[12];
        // The sign is chosen so that the reflected eye lies on the negative side of the clip
        // plane, whichever way the given plane faces.
        const Vector4 clip = plane.dot(Vector4(reflectedEye)) >= 0.0f ? -plane : plane;
        Matrix4x4 planeTransform = view;
        // Planes transform by the inverse transpose of the matrix that moves points. The view is
        // copied after its x row is mirrored, so the plane lands in the same space.
        planeTransform.AffineInverse();
        planeTransform.Transpose();
        projection.SetObliqueNearPlane(planeTransform * clip);
    }

    Matrix4x4::Multiply(viewProjection, view, projection);
    Matrix4x4 rotationOnly = view;
    // Without translation the sky stays centred on the eye however far the camera moves.
    rotationOnly[12] = rotationOnly[13] = rotationOnly[14] = 0.0f;
    Matrix4x4::Multiply(skyViewProjection, rotationOnly, projection);

    const Vector4 r0 = Row(viewProjection, 0);
    const Vector4 r1 = Row(viewProjection, 1);
    const Vector4 r2 = Row(viewProjection, 2);
    const Vector4 r3 = Row(viewProjection, 3);
    // Sums and differences of the clip rows give planes with positive values inside: left, right,
    // bottom, top, far, near. The near plane depends on whether clip depth starts at 0 or at -w.
    planes[0] = NormalizedPlane(r3 + r0);
    planes[1] = NormalizedPlane(r3 - r0);
    planes[2] = NormalizedPlane(r3 + r1);
    planes[3] = NormalizedPlane(r3 - r1);
    planes[4] = NormalizedPlane(r3 - r2);
    planes[5] = NormalizedPlane(IsZeroToOneDepth() ? r2 : r3 + r2);

    // Comes after the planes are taken: the turn only changes the picture's orientation, not the
    // volume seen.
    if (portrait) {
        Matrix4x4 rz;
        rz.Rotate(90.0f, Vector3(0, 0, 1), true);
        Matrix4x4 turned;
        Matrix4x4::Multiply(turned, viewProjection, rz);
        viewProjection = turned;
        Matrix4x4::Multiply(turned, skyViewProjection, rz);
        skyViewProjection = turned;
    }
}

bool Camera::IsVisible(const AABB& box) const {
    for (const Vector4& p : planes) {
        // The corner furthest along the normal; when even that one is behind a plane, the whole
        // box is. A box outside near a frustum edge can still pass, so true means possibly
        // visible.
        const Vector3 farthest(p.x > 0 ? box.max.x : box.min.x, p.y > 0 ? box.max.y : box.min.y, p.z > 0 ? box.max.z : box.min.z);
        if (p.dot(Vector4(farthest)) < 0.0f) {
            return false;
        }
    }
    return true;
}

void Camera::CalculateCornerRays(Vector3 out[4], bool viewSpace) {
    SetDepthPair(nearZ, farZ);
    const float t = std::tan(fov * 0.5f * kDegToRad);
    Vector3 forward(0, 0, -1);
    Vector3 rightAxis(0, 1, 0);
    Vector3 upAxis(-1, 0, 0);
    if (!viewSpace) {
        forward = Vector3(-view[2], -view[6], -view[10]);
        rightAxis = Vector3(view[0], view[4], view[8]);
        upAxis = Vector3(view[1], view[5], view[9]);
    }
    const Vector3 f = forward * nearZ;
    const Vector3 r = rightAxis * (t * nearZ * aspect);
    const Vector3 u = upAxis * (t * nearZ);
    out[0] = f - r - u;
    out[1] = f + r - u;
    out[2] = f - r + u;
    out[3] = f + r + u;
    for (int i = 0; i < 4; ++i) {
        // Scales each ray to depth 1 along the viewing direction, which cancels nearZ; a ray times
        // a linear depth is then the offset from the eye.
        const float depth = viewSpace ? std::fabs(out[i].z) : out[i].dot(forward);
        out[i] = out[i] / depth;
    }
}

void Camera::CalculateFrustumCorners(Vector4 out[4]) const {
    Matrix4x4 inverse;
    projection.Invert(inverse);
    const Vector4 corners[4] = {{-1, -1, -1, 1}, {1, -1, -1, 1}, {-1, 1, -1, 1}, {1, 1, -1, 1}};
    for (int i = 0; i < 4; ++i) {
        Vector4 p = inverse * corners[i];
        p = Vector4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
        // Dividing by -z puts each corner at depth 1, so the depth first picked on its ray does
        // not matter.
        out[i] = p / -p.z;
    }
}

} // namespace QXC

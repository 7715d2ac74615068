/*
 * Fits an orthographic light view around a box: the view matrix is set first, then the corners are
 * carried into that view and their bounds become the projection.
 */
#include "dx11tests/shadow_camera.h"

#include <algorithm>

#include "qxc/camera.h"
#include "qxc/matrix4x4.h"

namespace QXC {

void GetCorners(const AABB& box, Vector4 corners[8]) {
    for (int i = 0; i < 8; ++i) {
        // Bit 0 picks x, bit 1 z and bit 2 y, so corner 5 is (max x, max y, min z).
        corners[i] = Vector4((i & 1) ? box.max.x : box.min.x, (i & 4) ? box.max.y : box.min.y,
                             (i & 2) ? box.max.z : box.min.z, 1.0f);
    }
}

void FitShadowOrtho(Camera& camera, const AABB& box, const Vector3& eye, const Vector3& lightDirection) {
    camera.eye = eye;
    camera.center = eye - lightDirection;
    camera.up = Vector3(0.0f, 1.0f, 0.0f);
    camera.view = Matrix4x4::LookAt(camera.eye, camera.center, camera.up);

    Vector4 corners[8];
    GetCorners(box, corners);
    AABB bounds;
    for (const Vector4& corner : corners) {
        // All eight corners are needed, because after the rotation any of them can be the
        // outermost one.
        bounds.Merge((camera.view * corner).xyz());
    }
    camera.left = bounds.min.x;
    camera.right = bounds.max.x;
    camera.bottom = bounds.min.y;
    camera.top = bounds.max.y;
    camera.nearZ = bounds.min.z;
    camera.farZ = bounds.max.z;
    camera.aspect = (bounds.max.x - bounds.min.x) / (bounds.max.y - bounds.min.y);
    camera.portrait = false;
    camera.fov = 0.0f;
    camera.projection = Matrix4x4::OrthoBox(bounds.min, bounds.max);
}

} // namespace QXC

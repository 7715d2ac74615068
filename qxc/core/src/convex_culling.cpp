/*
 * Classifies a point or box against a convex volume: -1 outside, 0 touching or crossing a plane, 1
 * strictly inside. Plane normals point outwards here, the opposite of the planes Camera builds.
 * With no planes everything is inside.
 */
#include "qxc/convex_culling.h"

namespace QXC {

namespace {

float PlaneValue(const Vector4& p, const Vector3& point) {
    return p.x * point.x + p.y * point.y + p.z * point.z + p.w;
}

} // namespace

int PointInPlanes(const Vector4* planes, int count, const Vector3& point) {
    bool onPlane = false;
    for (int i = 0; i < count; ++i) {
        const float value = PlaneValue(planes[i], point);
        if (value > 0.0f) {
            return -1;
        }
        if (value == 0.0f) {
            onPlane = true;
        }
    }
    return onPlane ? 0 : 1;
}

int CullAABB(const Vector4* planes, int count, const AABB& box) {
    bool intersecting = false;
    for (int i = 0; i < count; ++i) {
        const Vector4& p = planes[i];
        const Vector3 largest(p.x > 0 ? box.max.x : box.min.x, p.y > 0 ? box.max.y : box.min.y, p.z > 0 ? box.max.z : box.min.z);
        const Vector3 smallest(p.x > 0 ? box.min.x : box.max.x, p.y > 0 ? box.min.y : box.max.y, p.z > 0 ? box.min.z : box.max.z);
        // If even the corner least far along the normal is in front, the whole box is outside this
        // plane.
        if (PlaneValue(p, smallest) > 0.0f) {
            return -1;
        }
        // Not final yet: a later plane may still reject the box.
        if (PlaneValue(p, largest) >= 0.0f) {
            intersecting = true;
        }
    }
    return intersecting ? 0 : 1;
}

} // namespace QXC

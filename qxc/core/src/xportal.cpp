/*
 * Derives a portal's plane from its first three points, then orders two rooms by which side of it
 * their centres lie, so the plane has to be computed before connecting.
 */
#include "qxc/xportal.h"

#include "qxc/xroom.h"

namespace QXC {

void XPortal::CalculatePlane() {
    if (points.size() < 3) {
        return;
    }
    const Vector3& p0 = points[0];
    const Vector3 e1 = Vector3::NormalizedDifference(points[1], p0);
    const Vector3 e2 = Vector3::NormalizedDifference(points[2], p0);
    Vector3 normal = e1.cross(e2);
    normal.Normalize();
    plane = Vector4(normal, -normal.dot(p0));
}

void XPortal::Connect(XRoom* a, XRoom* b) {
    if (!a || !b) {
        return;
    }
    const bool aPositive = plane.dot(Vector4(a->box.GetCenter())) > 0.0f;
    const bool bPositive = plane.dot(Vector4(b->box.GetCenter())) > 0.0f;
    // Two rooms in front give no order, so an earlier connection stays.
    if (aPositive && bPositive) {
        return;
    }
    firstRoom = aPositive ? a : b;
    secondRoom = aPositive ? b : a;
}

} // namespace QXC

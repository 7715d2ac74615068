/*
 * Supplies the vector operations that need a square root or build on normalisation; the plane
 * builder chains a unit difference, a cross product and another normalise.
 */
#include "qxc/vector.h"

#include <cmath>

namespace QXC {

float Vector3::length() const {
    return std::sqrt(dot(*this));
}

void Vector3::Normalize() {
    const float len = length();
    // Shorter vectors, zero included, stay as they are, so there is no division by zero.
    if (len > 1e-7f) {
        x /= len;
        y /= len;
        z /= len;
    }
}

Vector3 Vector3::lerp(const Vector3& a, const Vector3& b, float t) {
    return a * (1.0f - t) + b * t;
}

Vector3 Vector3::NormalizedDifference(const Vector3& a, const Vector3& b) {
    Vector3 d = a - b;
    d.Normalize();
    return d;
}

Vector4 Vector3::PlaneThroughPoints(const Vector3& direction, bool flag, const Vector3& p1, const Vector3& p2) {
    const Vector3 d = NormalizedDifference(p1, p2);
    Vector3 normal = flag ? direction.cross(d) : d.cross(direction);
    normal.Normalize();
    return Vector4(normal, -normal.dot(p2));
}

} // namespace QXC

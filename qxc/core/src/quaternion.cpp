/*
 * Converts a unit quaternion to a rotation matrix or to an axis and an angle in degrees.
 */
#include "qxc/quaternion.h"

#include <cmath>

#include "qxc/math_utils.h"

namespace QXC {

// Writes only the 3x3 part; the caller must fill the rest. A quarter turn about z sets e[1] to -1
// and e[4] to 1, the transpose of what Matrix4x4::Rotate builds.
void Quaternion::ToMatrix(Matrix4x4& matrix) const {
    float* e = matrix.m;
    e[0] = 1.0f - 2.0f * (y * y + z * z);
    e[1] = 2.0f * (x * y - w * z);
    e[2] = 2.0f * (x * z + w * y);
    e[4] = 2.0f * (x * y + w * z);
    e[5] = 1.0f - 2.0f * (x * x + z * z);
    e[6] = 2.0f * (y * z - w * x);
    e[8] = 2.0f * (x * z - w * y);
    e[9] = 2.0f * (y * z + w * x);
    e[10] = 1.0f - 2.0f * (x * x + y * y);
}

void Quaternion::ToAxisAngle(float& angleDeg, Vector3& axis) const {
    const float n = std::sqrt(x * x + y * y + z * z);
    // acos of a w above 1 would be NaN, and a zero vector has no direction.
    if (n < 1e-7f || w > 1.0f) {
        angleDeg = 0.0f;
        axis = Vector3(0.0f, 1.0f, 0.0f);
        return;
    }
    angleDeg = 2.0f * std::acos(w) * kRadToDeg;
    axis = Vector3(x / n, y / n, z / n);
}

} // namespace QXC

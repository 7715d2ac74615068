#pragma once
// Rotation quaternion stored as w, x, y, z.

#include "qxc/matrix4x4.h"
#include "qxc/vector.h"

namespace QXC {

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Quaternion() = default;
    Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    // Writes only the 3x3 part (elements 0-2, 4-6, 8-10).
    void ToMatrix(Matrix4x4& matrix) const;
    // Angle in degrees; angle 0 about (0, 1, 0) when there is no rotation axis.
    void ToAxisAngle(float& angleDeg, Vector3& axis) const;
};

} // namespace QXC

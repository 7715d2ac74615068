#pragma once
// Column-major 4x4 float matrix: element index = column * 4 + row; translation in 12, 13, 14.
// Projection builders follow the process-wide zero-to-one depth flag (qxc/math_utils.h).

#include "qxc/vector.h"

namespace QXC {

struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Matrix4x4() = default;

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    // out = b · a; out must be a third matrix, since it is written while a and b are read.
    static void Multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b);

    Vector4 operator*(const Vector4& v) const;
    // x, y, z of M · (p, 1), without the division by w.
    Vector3 TransformPoint(const Vector3& p) const;
    // Multiply(*this, *this, o) read in place: o · M in the column-major reading.
    Matrix4x4& operator*=(const Matrix4x4& o);
    Matrix4x4 operator+(const Matrix4x4& o) const;
    Matrix4x4& operator+=(const Matrix4x4& o);
    // False when any element differs, or is NaN.
    bool operator==(const Matrix4x4& o) const;

    void Zero();
    void Transpose();
    // M · diag(s, 1).
    void Scale(const Vector3& s);
    // M · R for a rotation of `angleDeg` degrees about the axis; nothing below 1e-7 degrees.
    // Without `normalizeAxis` a longer axis scales as well as rotates.
    void Rotate(float angleDeg, const Vector3& axis, bool normalizeAxis);
    // M · translation(offset).
    void Translate(const Vector3& offset);
    // In place, for rotation-scale-translation matrices.
    void AffineInverse();
    // General inverse into out; false, out untouched, when the determinant is exactly 0.
    bool Invert(Matrix4x4& out) const;
    void TransposeRotationNegateTranslation(Matrix4x4& out) const;
    // Replaces the third row of a perspective projection so that its near plane becomes the
    // view-space clip plane.
    void SetObliqueNearPlane(const Vector4& clipPlane);

    static Matrix4x4 LookAt(const Vector3& eye, const Vector3& center, const Vector3& up);
    static Matrix4x4 Perspective(float fovDeg, float aspect, float nearZ, float farZ);
    // M · P for P = Perspective(...): multiplies instead of replacing; on the identity gives P.
    Matrix4x4& MultiplyPerspective(float fovDeg, float aspect, float nearZ, float farZ);
    static Matrix4x4 PerspectiveNegativeOneToOne(float fovDeg, float aspect, float nearZ, float farZ);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float nearZ, float farZ);
    // Orthographic box whose depth runs towards +z.
    static Matrix4x4 OrthoBox(const Vector3& minCorner, const Vector3& maxCorner);
};

} // namespace QXC

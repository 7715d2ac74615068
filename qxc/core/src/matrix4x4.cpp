/*
 * Column-major 4x4 matrix arithmetic for column vectors: element (row, col) is m[col * 4 + row],
 * and the translation sits in m[12] to m[14]. Scale, Translate and Rotate work in place as if the
 * new transform were multiplied on the right, so it acts on a point before what was already there.
 * Perspective, Ortho, OrthoBox and SetObliqueNearPlane read the flag behind IsZeroToOneDepth when
 * called, so it must be set before them; a matrix built earlier keeps its old depth range.
 */
#include "qxc/matrix4x4.h"

#include <cmath>

#include "qxc/math_utils.h"

namespace QXC {

namespace {

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

} // namespace

// Computes b * a, so a is applied to a vector first and b second. The result is written while the
// inputs are still being read, so out must not be the same object as a or b.
void Matrix4x4::Multiply(Matrix4x4& out, const Matrix4x4& a, const Matrix4x4& b) {
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += b.m[k * 4 + row] * a.m[col * 4 + k];
            }
            out.m[col * 4 + row] = sum;
        }
    }
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// Takes w as 1 and does not divide by the resulting w, so it suits affine matrices, not
// projections.
Vector3 Matrix4x4::TransformPoint(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Ends up as o * old: o is applied after the existing transform, the reverse of Translate and
// Rotate. The copy is needed because Multiply cannot work in place.
Matrix4x4& Matrix4x4::operator*=(const Matrix4x4& o) {
    const Matrix4x4 old = *this;
    Multiply(*this, old, o);
    return *this;
}

Matrix4x4 Matrix4x4::operator+(const Matrix4x4& o) const {
    Matrix4x4 r = *this;
    r += o;
    return r;
}

Matrix4x4& Matrix4x4::operator+=(const Matrix4x4& o) {
    for (int i = 0; i < 16; ++i) {
        m[i] += o.m[i];
    }
    return *this;
}

bool Matrix4x4::operator==(const Matrix4x4& o) const {
    for (int i = 0; i < 16; ++i) {
        if (!(m[i] == o.m[i])) {
            return false;
        }
    }
    return true;
}

void Matrix4x4::Zero() {
    for (float& e : m) {
        e = 0.0f;
    }
}

void Matrix4x4::Transpose() {
    for (int col = 0; col < 4; ++col) {
        for (int row = col + 1; row < 4; ++row) {
            const float t = m[col * 4 + row];
            m[col * 4 + row] = m[row * 4 + col];
            m[row * 4 + col] = t;
        }
    }
}

void Matrix4x4::Scale(const Vector3& s) {
    for (int i = 0; i < 4; ++i) {
        m[i] *= s.x;
        m[4 + i] *= s.y;
        m[8 + i] *= s.z;
    }
}

// Adds the offset as turned and scaled by the present axes: on an identity scaled by 2, a move of
// 3 along x adds 6 to m[12].
void Matrix4x4::Translate(const Vector3& offset) {
    for (int i = 0; i < 4; ++i) {
        m[12 + i] += offset.x * m[i] + offset.y * m[4 + i] + offset.z * m[8 + i];
    }
}

void Matrix4x4::Rotate(float angleDeg, const Vector3& axis, bool normalizeAxis) {
    if (std::fabs(angleDeg) < 1e-7f) {
        return;
    }
    Vector3 a = axis;
    // The formula below holds only for a unit axis, so a caller that passes false must supply one.
    if (normalizeAxis) {
        a.Normalize();
    }
    const float rad = angleDeg * kDegToRad;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    const float t = 1.0f - c;
    // r[col][row]
    const float r[3][3] = {
        {a.x * a.x * t + c, a.x * a.y * t + a.z * s, a.x * a.z * t - a.y * s},
        {a.x * a.y * t - a.z * s, a.y * a.y * t + c, a.y * a.z * t + a.x * s},
        {a.x * a.z * t + a.y * s, a.y * a.z * t - a.x * s, a.z * a.z * t + c},
    };
    // Each new column mixes all three old ones, so the results are gathered here before m is
    // overwritten. The bottom row and the translation stay as they were.
    float result[3][3];
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            result[col][row] = m[row] * r[col][0] + m[4 + row] * r[col][1] + m[8 + row] * r[col][2];
        }
    }
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            m[col * 4 + row] = result[col][row];
        }
    }
}

// Inverts the 3x3 part A and sends the translation through it: p = A q + t gives q = A^-1 p - A^-1
// t. The bottom row is taken to be 0, 0, 0, 1, and the determinant must not be zero, because its
// reciprocal scales the result.
void Matrix4x4::AffineInverse() {
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const float det = a * c00 + b * c01 + c * c02;
    const float inv = 1.0f / det;
    // Rows of the inverse 3x3 part, the adjugate over the determinant.
    const float r[3][3] = {
        {c00 * inv, (c * h - b * i) * inv, (b * f - c * e) * inv},
        {c01 * inv, (a * i - c * g) * inv, (c * d - a * f) * inv},
        {c02 * inv, (b * g - a * h) * inv, (a * e - b * d) * inv},
    };
    // Copied first, since the loop overwrites m[12] to m[14] while later rows still need all
    // three.
    const Vector3 t(m[12], m[13], m[14]);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            m[col * 4 + row] = r[row][col];
        }
        m[12 + row] = -(r[row][0] * t.x + r[row][1] * t.y + r[row][2] * t.z);
    }
    m[3] = m[7] = m[11] = 0.0f;
    m[15] = 1.0f;
}

// Full inverse by cofactors, which also handles projections. Returns false and leaves out
// untouched when the determinant is exactly zero; a nearly singular matrix still passes. Since inv
// is a local buffer, out may be this matrix itself.
bool Matrix4x4::Invert(Matrix4x4& out) const {
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0.0f) {
        return false;
    }
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        out.m[i] = inv[i] * invDet;
    }
    return true;
}

void Matrix4x4::TransposeRotationNegateTranslation(Matrix4x4& out) const {
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            out.m[col * 4 + row] = m[row * 4 + col];
        }
    }
    out.m[3] = -m[3];
    out.m[7] = -m[7];
    out.m[11] = -m[11];
    out.m[12] = out.m[13] = out.m[14] = 0.0f;
    out.m[15] = 1.0f;
}

// Replaces the depth row so that the near plane becomes c, a plane in view space, while x, y and w
// project as before. Expects a perspective matrix with m[11] = -1 and with m[0], m[5] and m[14]
// non-zero.
void Matrix4x4::SetObliqueNearPlane(const Vector4& c) {
    // The view-space point that projects to the far-plane corner on the side c faces. It is worked
    // out before the depth row changes, since it reads m[10] and m[14].
    const Vector4 q((Sign(c.x) + m[8]) / m[0], (Sign(c.y) + m[9]) / m[5], -1.0f, (1.0f + m[10]) / m[14]);
    const bool zeroToOne = IsZeroToOneDepth();
    // Scales the plane so that q lands at depth 1. With depth from -1, the row is c * k minus the
    // w row (0, 0, -1, 0), hence the factor 2 and the + 1 on m[10].
    const float k = (zeroToOne ? 1.0f : 2.0f) / c.dot(q);
    m[2] = c.x * k;
    m[6] = c.y * k;
    m[14] = c.w * k;
    m[10] = zeroToOne ? c.z * k : c.z * k + 1.0f;
}

// Rows are side, up and backward, so the view looks along -z. For eye (0, 0, 5) and center at the
// origin, m[14] is -5 and the origin lands at z = -5. up must not be parallel to the view
// direction, or the cross product has no length.
Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& center, const Vector3& up) {
    const Vector3 f = Vector3::NormalizedDifference(center, eye);
    Vector3 u0 = up;
    u0.Normalize();
    Vector3 s = f.cross(u0);
    s.Normalize();
    Vector3 u = s.cross(f);
    u.Normalize();
    Matrix4x4 r;
    r.m[0] = s.x; r.m[4] = s.y; r.m[8] = s.z;
    r.m[1] = u.x; r.m[5] = u.y; r.m[9] = u.z;
    r.m[2] = -f.x; r.m[6] = -f.y; r.m[10] = -f.z;
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[12] = -s.dot(eye);
    r.m[13] = -u.dot(eye);
    r.m[14] = f.dot(eye);
    r.m[15] = 1.0f;
    return r;
}

namespace {

// Puts -z into w through m[11], so the divide shrinks distant points. With near 1 and far 3, the
// -1 to 1 form has m[10] = -2 and m[14] = -3: z = -1 gives -1 / 1 and z = -3 gives 3 / 3. The
// other form gives 0 and 1 there.
Matrix4x4 PerspectiveWithRange(float fovDeg, float aspect, float nearZ, float farZ, bool zeroToOne) {
    Matrix4x4 r;
    r.Zero();
    const float t = std::tan(fovDeg * 0.5f * kDegToRad);
    r.m[0] = (1.0f / t) / aspect;
    r.m[5] = 1.0f / t;
    r.m[11] = -1.0f;
    if (zeroToOne) {
        r.m[10] = -farZ / (farZ - nearZ);
        r.m[14] = -nearZ * farZ / (farZ - nearZ);
    } else {
        r.m[10] = -(nearZ + farZ) / (farZ - nearZ);
        r.m[14] = -2.0f * nearZ * farZ / (farZ - nearZ);
    }
    return r;
}

Matrix4x4 OrthoXY(float left, float right, float bottom, float top) {
    Matrix4x4 r;
    r.Zero();
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    r.m[12] = -(left + right) / (right - left);
    r.m[13] = -(bottom + top) / (top - bottom);
    r.m[15] = 1.0f;
    return r;
}

} // namespace

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float nearZ, float farZ) {
    return PerspectiveWithRange(fovDeg, aspect, nearZ, farZ, IsZeroToOneDepth());
}

// Gives old * projection, so the projection acts on a vector first.
Matrix4x4& Matrix4x4::MultiplyPerspective(float fovDeg, float aspect, float nearZ, float farZ) {
    const Matrix4x4 old = *this;
    Multiply(*this, Perspective(fovDeg, aspect, nearZ, farZ), old);
    return *this;
}

Matrix4x4 Matrix4x4::PerspectiveNegativeOneToOne(float fovDeg, float aspect, float nearZ, float farZ) {
    return PerspectiveWithRange(fovDeg, aspect, nearZ, farZ, false);
}

// nearZ and farZ are distances along -z: with 1 and 3, z = -1 maps to the near end of the depth
// range and z = -3 to 1.
Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    Matrix4x4 r = OrthoXY(left, right, bottom, top);
    if (IsZeroToOneDepth()) {
        r.m[10] = 1.0f / (nearZ - farZ);
        r.m[14] = nearZ / (nearZ - farZ);
    } else {
        r.m[10] = -2.0f / (farZ - nearZ);
        r.m[14] = -(nearZ + farZ) / (farZ - nearZ);
    }
    return r;
}

// Takes z as coordinates, not distances, and does not flip it: minCorner.z maps to the near end of
// the depth range and maxCorner.z to 1.
Matrix4x4 Matrix4x4::OrthoBox(const Vector3& minCorner, const Vector3& maxCorner) {
    Matrix4x4 r = OrthoXY(minCorner.x, maxCorner.x, minCorner.y, maxCorner.y);
    const float depth = maxCorner.z - minCorner.z;
    if (IsZeroToOneDepth()) {
        r.m[10] = 1.0f / depth;
        r.m[14] = 0.5f - (maxCorner.z + minCorner.z) / (2.0f * depth);
    } else {
        r.m[10] = 2.0f / depth;
        r.m[14] = -(minCorner.z + maxCorner.z) / depth;
    }
    return r;
}

} // namespace QXC

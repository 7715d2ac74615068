/*
 * Plain value types for points, directions, homogeneous points and planes, with inline operators
 * that work component by component. Constructors move between sizes: widening a Vector3 gives w =
 * 1 unless another w is passed, and the explicit Vector3(Vector4) divides by w, whereas xyz() just
 * drops it. The division operators do not check for zero, so a zero divisor yields infinities or
 * NaN.
 */
#pragma once
// Single-precision vectors. A plane is a Vector4 (a, b, c, d): a·x + b·y + c·z + d.

namespace QXC {

struct Vector4;

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float x_, float y_) : x(x_), y(y_) {}
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vector3(const Vector3&) = default;
    Vector3& operator=(const Vector3&) = default;
    // The homogeneous point divided by its w.
    explicit Vector3(const Vector4& v);

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    // Exact comparison: values that differ by one rounding step are unequal, and a NaN component
    // makes a vector unequal even to itself.
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }

    float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order of the operands sets the sign: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), swapped
    // it gives (0, 0, -1).
    Vector3 cross(const Vector3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    float length() const;
    // Divides by the length when it is above 1e-7; a shorter vector is left unchanged.
    void Normalize();

    static Vector3 lerp(const Vector3& a, const Vector3& b, float t);
    static Vector3 NormalizedDifference(const Vector3& a, const Vector3& b);
    // The plane through p2 and p1 parallel to the direction; `flag` picks the normal's side.
    static Vector4 PlaneThroughPoints(const Vector3& direction, bool flag, const Vector3& p1, const Vector3& p2);
};

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // A default Vector4 is the origin as a homogeneous point, not a zero vector; a sum that starts
    // from one must set w to 0 first.
    float w = 1.0f;

    Vector4() = default;
    Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}
    Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    Vector4(const Vector4& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    Vector4(const Vector4&) = default;
    Vector4& operator=(const Vector4&) = default;

    Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    Vector4 operator-() const { return {-x, -y, -z, -w}; }
    Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    // With a plane on one side and a point with w = 1 on the other this is the plane equation: (0,
    // 1, 0, -2) and (5, 3, 0, 1) give 3 - 2 = 1.
    float dot(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    Vector3 xyz() const { return {x, y, z}; }

    static void Copy(Vector4& destination, const Vector4& source) { destination = source; }
};

inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

// Needs a w other than 0: (2, 4, 6, 2) becomes (1, 2, 3).
inline Vector3::Vector3(const Vector4& v) : x(v.x / v.w), y(v.y / v.w), z(v.z / v.w) {}

} // namespace QXC

/*
 * Generates unit spheres, cones, cylinders and cubes as vertex arrays with 16-bit triangle
 * indices, and for some shapes an optional list of outline edges. The functions append to the
 * given vectors but number vertices from 0, so the position vector should be empty on entry. Sizes
 * are checked before anything is written; a false result leaves the output untouched.
 */
#include "qxc/shapes.h"

#include <cmath>

namespace QXC {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
// A 16-bit index can address this many vertices, which is why the casts in Ix lose nothing once
// the size checks have passed.
constexpr long long kMaxVertices = 65536;

using Index = std::uint16_t;

Index Ix(long long v) {
    return static_cast<Index>(v);
}

void Triangle(std::vector<Index>& indices, long long a, long long b, long long c) {
    indices.insert(indices.end(), {Ix(a), Ix(b), Ix(c)});
}

void Line(std::vector<Index>* lines, long long a, long long b) {
    if (lines) {
        lines->insert(lines->end(), {Ix(a), Ix(b)});
    }
}

// Rings of slices + 1 vertices whose angle keeps growing from ring to ring.
class RingAngle {
public:
    // With 4 slices a ring holds 5 vertices at 0 to 360 degrees, and the next ring starts at 450,
    // a quarter turn further on. Zero slices give a step of 0 and avoid a division by zero.
    explicit RingAngle(int slices) : step_(slices > 0 ? kTwoPi / static_cast<float>(slices) : 0.0f) {}
    float Next() {
        const float a = angle_;
        angle_ += step_;
        return a;
    }

private:
    float step_;
    float angle_ = 0.0f;
};

} // namespace

bool CreateSphere(std::vector<Vector3>& positions, std::vector<Vector2>& texCoords, std::vector<Index>& indices, int s,
                  int t) {
    // The long long constants keep the product from overflowing int. s = t = 255 gives exactly
    // 65536 vertices and is still accepted.
    if (s < 1 || t < 1 || (s + 1LL) * (t + 1LL) > kMaxVertices) {
        return false;
    }
    for (int i = 0; i <= t; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(t);
        const float theta = v * kPi;
        // The last column repeats the first one's place with u = 1, so the texture can wrap
        // without a seam triangle. The rows at the poles are s + 1 vertices at practically one
        // point.
        for (int j = 0; j <= s; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(s);
            const float phi = u * kTwoPi;
            positions.emplace_back(std::cos(phi) * std::sin(theta), std::cos(theta), std::sin(phi) * std::sin(theta));
            texCoords.emplace_back(u, v);
        }
    }
    for (long long j = 0; j < s; ++j) {
        for (long long i = 0; i < t; ++i) {
            // a lies on one ring and b straight below it on the next: with s = 4, i = 0 and j = 1
            // they are 1 and 6.
            const long long a = (s + 1LL) * i + j;
            const long long b = j + (s + 1LL) * (i + 1);
            Triangle(indices, a, a + 1, b);
            Triangle(indices, b, a + 1, b + 1);
        }
    }
    return true;
}

bool CreateCone(std::vector<Vector3>& positions, std::vector<Vector2>& texCoords, std::vector<Index>& indices, int s,
                int t) {
    // s = 0 is allowed and yields vertices but no triangles.
    if (s < 0 || t < 1 || 2 + t * (s + 1LL) > kMaxVertices) {
        return false;
    }
    // Vertex 0 is the tip and vertex 1 the centre of the base; the rings start at 2, as the vertex
    // lambda below assumes.
    positions.emplace_back(0.0f, 0.0f, 1.0f);
    positions.emplace_back(0.0f, 0.0f, 0.0f);
    texCoords.insert(texCoords.end(), 2, Vector2(0.5f, 0.5f));
    RingAngle angle(s);
    for (int k = 0; k < t; ++k) {
        // Rings go from near the tip down to the base: t = 2 gives heights 0.5 and 0 with radii
        // 0.5 and 1.
        const float h = 1.0f - static_cast<float>(k + 1) / static_cast<float>(t);
        const float rho = 1.0f - h;
        for (int m = 0; m <= s; ++m) {
            const float a = angle.Next();
            positions.emplace_back(rho * std::sin(a), rho * std::cos(a), h);
            texCoords.emplace_back(0.5f + 0.5f * rho * std::cos(a), 0.5f + 0.5f * rho * std::sin(a));
        }
    }
    // With s = 4 the first vertex of ring 1 is 2 + 1 * 5 + 0 = 7.
    const auto vertex = [s](long long k, long long m) { return 2 + k * (s + 1LL) + m; };
    for (long long m = 1; m <= s; ++m) {
        // Each slice is built from the tip triangle, through two triangles per pair of rings, to
        // the triangle that closes the base.
        Triangle(indices, vertex(0, m), vertex(0, m - 1), 0);
        for (long long k = 0; k + 1 < t; ++k) {
            Triangle(indices, vertex(k, m), vertex(k + 1, m - 1), vertex(k, m - 1));
            Triangle(indices, vertex(k, m), vertex(k + 1, m), vertex(k + 1, m - 1));
        }
        Triangle(indices, vertex(t - 1, m - 1), vertex(t - 1, m), 1);
    }
    return true;
}

bool CreateCylinder(std::vector<Vector3>& positions, std::vector<Vector2>& texCoords, std::vector<Index>& indices, int s,
                    int r, std::vector<Index>* lines) {
    // Fewer than two rings are raised to two, so that zStep does not divide by zero and both ends
    // exist. Three rings lie at z = 1, 0 and -1.
    const int rings = r > 2 ? r : 2;
    if (s < 0 || 2 + rings * (s + 1LL) > kMaxVertices) {
        return false;
    }
    positions.emplace_back(0.0f, 0.0f, 1.0f);
    positions.emplace_back(0.0f, 0.0f, -1.0f);
    texCoords.insert(texCoords.end(), 2, Vector2(0.5f, 0.5f));
    RingAngle angle(s);
    const float zStep = 2.0f / static_cast<float>(rings - 1);
    float z = 1.0f;
    for (int k = 0; k < rings; ++k, z -= zStep) {
        for (int m = 0; m <= s; ++m) {
            const float a = angle.Next();
            positions.emplace_back(std::sin(a), std::cos(a), z);
            texCoords.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
    }
    const auto vertex = [s](long long k, long long m) { return 2 + k * (s + 1LL) + m; };
    // Vertical edges: ring 1 is turned one step further, so (0, m) lies above (1, m - 1).
    for (long long m = 1; m <= s; ++m) {
        Line(lines, vertex(0, m), vertex(1, m - 1));
    }
    for (long long m = 1; m <= s; ++m) {
        // Vertices 0 and 1 are the centres of the two caps, joined as fans to the first and the
        // last ring.
        Triangle(indices, vertex(0, m), 0, vertex(0, m - 1));
        Line(lines, vertex(0, m), vertex(0, m - 1));
        for (long long k = 0; k + 1 < rings; ++k) {
            Triangle(indices, vertex(k, m), vertex(k, m - 1), vertex(k + 1, m - 1));
            Triangle(indices, vertex(k, m), vertex(k + 1, m - 1), vertex(k + 1, m));
        }
        Triangle(indices, vertex(rings - 1, m - 1), 1, vertex(rings - 1, m));
        Line(lines, vertex(rings - 1, m - 1), vertex(rings - 1, m));
    }
    return true;
}

// Adds no texture coordinates: the eight corners are shared between faces. The 36 indices are six
// faces of two triangles, and the 24 line indices name each of the 12 edges once.
bool CreateCube(std::vector<Vector3>& positions, std::vector<Vector2>& /*unused*/, std::vector<Index>& indices,
                std::vector<Index>* lines) {
    positions.reserve(positions.size() + 8);
    positions.insert(positions.end(),
                     {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}});
    indices.reserve(indices.size() + 36);
    indices.insert(indices.end(), {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 0, 3, 7, 7, 4, 0,
                                   1, 2, 6, 6, 5, 1, 3, 2, 6, 6, 7, 3, 0, 1, 5, 5, 4, 0});
    if (lines) {
        lines->reserve(lines->size() + 24);
        lines->insert(lines->end(), {0, 1, 1, 2, 2, 3, 3, 0, 1, 5, 5, 6, 6, 2, 5, 4, 4, 7, 7, 6, 4, 0, 3, 7});
    }
    return true;
}

} // namespace QXC

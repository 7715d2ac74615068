/*
 * Appends the triangles of a spot light's cone to position and index lists that grow from call to
 * call, and closes the opening where a plane cuts the cone. A unit cone, built once, is
 * transformed by the light's matrix, and its points' distances to the plane decide whether a cap
 * is added. One call adds one entry to firstIndices and one to indexCounts, which together give
 * that cone's range of indices.
 */
#include "dx11tests/light_shaft_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr int kRimPoints = 36;
constexpr int kEdgeCount = 2 * kRimPoints;
// Points closer to the plane than this count as on its far side.
constexpr float kCapDistance = 0.001f;

struct UnitCone {
    // Apex first, then the rim.
    std::array<QXC::Vector3, LightShaftGeometry::kConeVertexCount> points;
    // Per rim point k (1 to 36): the edge from the apex, then the rim edge to the next point.
    std::array<std::pair<int, int>, kEdgeCount> edges;
};

const UnitCone& Cone() {
    static const UnitCone cone = [] {
        UnitCone c;
        // The 36-sided rim encloses the unit circle.
        const float r = 1.0f / std::cos(std::numbers::pi_v<float> / kRimPoints);
        c.points[0] = QXC::Vector3(0.0f, 0.0f, -1.0f);
        for (int i = 0; i < kRimPoints; ++i) {
            const float a = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / kRimPoints;
            c.points[i + 1] = QXC::Vector3(std::sin(a) * r, std::cos(a) * r, 1.0f);
        }
        for (int k = 1; k <= kRimPoints; ++k) {
            // Neighbouring edges share a side triangle, so walking them in this order meets the
            // plane's crossings in order around the cut. The cap's fan relies on that.
            c.edges[2 * (k - 1)] = {0, k};
            c.edges[2 * (k - 1) + 1] = {k, k == kRimPoints ? 1 : k + 1};
        }
        return c;
    }();
    return cone;
}

} // namespace

void LightShaftGeometry::AddSpotCone(const QXC::Matrix4x4& lightMatrix, const QXC::Vector4& clipPlane) {
    const UnitCone& cone = Cone();
    std::array<QXC::Vector3, kConeVertexCount> points;
    std::array<float, kConeVertexCount> distances;
    for (int i = 0; i < kConeVertexCount; ++i) {
        const QXC::Vector4 p = lightMatrix * QXC::Vector4(cone.points[i]);
        points[i] = QXC::Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
        distances[i] = clipPlane.dot(QXC::Vector4(points[i]));
    }

    firstIndices.push_back(static_cast<int>(indices.size()));
    // Taken before the insert, so n is the new apex. Indices are 16-bit, so the list must stay
    // within 65,536 positions.
    const auto n = static_cast<std::uint16_t>(positions.size());
    positions.insert(positions.end(), points.begin(), points.end());
    const auto add = [this](int a, int b, int c) {
        indices.push_back(static_cast<std::uint16_t>(a));
        indices.push_back(static_cast<std::uint16_t>(b));
        indices.push_back(static_cast<std::uint16_t>(c));
    };
    for (int j = 1; j < kRimPoints; ++j) {
        add(n, n + j + 1, n + j);
    }
    add(n, n + 1, n + kRimPoints);
    for (int j = 2; j < kRimPoints; ++j) {
        add(n + 1, n + j, n + j + 1);
    }

    // 36 side and 34 base triangles were added, 210 indices; kConeIndexCount has to match that.
    int count = kConeIndexCount;
    if (*std::min_element(distances.begin(), distances.end()) <= 0.0f) {
        // The cone reaches through the plane: a fan over the points where its edges cross it.
        int first = -1;
        int previous = -1;
        int crossings = 0;
        for (const auto& [a, b] : cone.edges) {
            const float da = distances[a] - kCapDistance;
            const float db = distances[b] - kCapDistance;
            if ((da < 0.0f) == (db < 0.0f)) {
                continue;
            }
            // The signs differ here, so the divisor is never zero. With da = 3 and db = -1, t is
            // 0.75, three quarters of the way from a to b.
            const float t = da / (da - db);
            const int index = static_cast<int>(positions.size());
            positions.push_back(points[a] + (points[b] - points[a]) * t);
            if (++crossings == 1) {
                first = index;
            } else if (crossings >= 3) {
                // The first two crossings only start the fan, so c crossings give c - 2 triangles.
                add(first, previous, index);
                count += 3;
            }
            previous = index;
        }
    }
    indexCounts.push_back(count);
}

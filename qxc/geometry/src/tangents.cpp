/*
 * Derives a tangent per vertex from positions, normals and texture set 0, using the triangles of
 * index buffer 0. Triangle tangents are summed at their corners, then made perpendicular to the
 * normal and normalised. A mesh that already has tangents, or has no normals, is left alone.
 */
#include "qxc/mesh3.h"
#include "qxc/os.h"

namespace QXC {

namespace {

constexpr float kMinTangentLength = 1e-7f;

} // namespace

void Mesh3::CalculateTangents() {
    if (normals.empty() || !tangents.empty()) {
        return;
    }
    const std::size_t count = positions.size();
    if (normals.size() < count || texCoords[0].size() < count) {
        if (g_os) {
            g_os->Log("!!!error: no tangents for %s: normals or texture coordinates shorter than the positions", name.c_str());
        }
        return;
    }
    tangents.assign(count, Vector3());
    std::vector<Vector3> sums(count);
    const std::vector<std::uint16_t>& indices = indexBuffers[0];
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::size_t a = indices[t];
        const std::size_t b = indices[t + 1];
        const std::size_t c = indices[t + 2];
        if (a >= count || b >= count || c >= count) {
            continue;
        }
        const Vector2& ta = texCoords[0][a];
        const float du1 = texCoords[0][b].x - ta.x;
        const float dv1 = texCoords[0][b].y - ta.y;
        const float du2 = texCoords[0][c].x - ta.x;
        const float dv2 = texCoords[0][c].y - ta.y;
        float det = du1 * dv2 - du2 * dv1;
        if (det == 0.0f) {
            // Triangles without texture area would divide by zero; with 1 their tangent stays
            // finite.
            det = 1.0f;
        }
        // Solves for the direction in which u grows. If b is one unit along x with u + 1 and c one
        // unit along y with v + 1, det is 1 and the result is (1, 0, 0).
        const Vector3 tangent = ((positions[b] - positions[a]) * dv2 - (positions[c] - positions[a]) * dv1) / det;
        sums[a] += tangent;
        sums[b] += tangent;
        sums[c] += tangent;
    }
    for (std::size_t v = 0; v < count; ++v) {
        const Vector3& n = normals[v];
        // Takes out the part of the sum that lies along the normal, which relies on normals of
        // unit length.
        Vector3 t = sums[v] - n * n.dot(sums[v]);
        const float length = t.length();
        // A sum that cancels out, or a vertex without triangles, keeps its near-zero vector.
        if (length > kMinTangentLength) {
            t = t / length;
        }
        tangents[v] = t;
    }
}

} // namespace QXC

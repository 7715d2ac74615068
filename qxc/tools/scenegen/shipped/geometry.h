#pragma once
// Procedural meshes of the shipped scene: parametric surfaces sampled on grids, displaced by
// noise, with smooth normals, tangents along the first texture set and an atlas-free second set.
// Vertex and index layout as the binary geometry file stores them (16-bit indices).

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Shipped {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 Normalized(Vec3 a) {
    const float length = std::sqrt(Dot(a, a));
    return length > 1e-12f ? a * (1.0f / length) : Vec3{0, 1, 0};
}

// A rigid transform: rotation about y by `yaw` radians, then the offset; a uniform scale first.
struct Placement {
    Vec3 offset;
    float yaw = 0;
    float scale = 1;
    Vec3 Apply(Vec3 p) const;
    Vec3 Turn(Vec3 v) const;
    // The 16 floats of the matrix in storage order (columns), as the scene files write them.
    std::array<float, 16> Matrix() const;
};

struct Mesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec3> tangents;
    std::vector<std::array<float, 2>> uv0;
    std::vector<std::array<float, 2>> uv1;
    // Skinned meshes: the joint of each vertex (one influence, weight 1) and a second one.
    std::vector<std::array<int, 2>> joints;
    std::vector<float> secondWeights;
    std::vector<std::uint32_t> indices;

    std::size_t VertexCount() const { return positions.size(); }
    std::size_t TriangleCount() const { return indices.size() / 3; }
};

// (u, v) in [0, 1]² to a point; the grid has nu x nv cells, texture set 0 is (u, v) x uvScale.
using Surface = std::function<Vec3(float u, float v)>;

// Appends a grid surface; normals come from the surface's triangles (see Finish). `flip`
// reverses the winding. A joint index >= 0 skins the vertices to that joint.
void AddSurface(Mesh& mesh, const Surface& surface, int nu, int nv, float uScale, float vScale, bool flip = false,
                int joint = -1);
// Appends another mesh moved by the placement.
void AddMesh(Mesh& mesh, const Mesh& part, const Placement& where);
// Smooth normals from the triangles, tangents along texture u, set 1 the normalised x-z footprint.
void Finish(Mesh& mesh);
// The geometry file's bytes; skinned meshes name their joints from the list.
std::string GeometryBytes(const Mesh& mesh, const std::vector<std::string>& jointNames = {});

// Smooth pseudo-random noise of a 3D point, in [-1, 1], from a seed; and its fractal sum.
float Noise3(Vec3 p, std::uint32_t seed);
float Fbm3(Vec3 p, std::uint32_t seed, int octaves);

} // namespace Shipped

/*
 * Builds triangle meshes and turns them into the bytes of a geometry file. AddSurface samples a
 * surface on a grid and AddMesh appends a placed copy of another mesh; both fill only positions,
 * first texture coordinates, indices and joints. Finish derives the normals, tangents and second
 * texture set from these, so it must run after the last addition and before GeometryBytes. The
 * noise functions depend only on their arguments, so equal calls agree.
 */
#include "geometry.h"

#include <cstring>
#include <stdexcept>

namespace Shipped {

namespace {

template <typename T>
void Put(std::string& out, const T& value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

void PutVec(std::string& out, Vec3 v) {
    // Written one by one, so the file gets three values whatever the layout of Vec3.
    Put(out, v.x);
    Put(out, v.y);
    Put(out, v.z);
}

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    // Unsigned arithmetic wraps, so negative coordinates and overflow are well defined. The shifts
    // between the coordinates make their order matter. Changing a constant changes all noise.
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= static_cast<std::uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    h ^= static_cast<std::uint32_t>(z) * 0x9E3779B1u;
    h = (h ^ (h >> 16)) * 0x85EBCA77u;
    return h ^ (h >> 13);
}

float Lattice(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    // The low 24 bits convert to float exactly and map to -1..1: 0 gives -1 and 16777215 gives 2 -
    // 1 = 1.
    return static_cast<float>(Hash(x, y, z, seed) & 0xFFFFFFu) / 8388607.5f - 1.0f;
}

// The slope is zero at 0 and 1, so neighbouring noise cells meet without a crease. 0.25 gives
// 0.15625.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

} // namespace

Vec3 Placement::Turn(Vec3 v) const {
    const float c = std::cos(yaw);
    const float s = std::sin(yaw);
    // Turns about the y axis without scale or offset, so it also suits directions. A quarter turn
    // takes +x to -z.
    return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

// The offset comes last and is neither scaled nor turned.
Vec3 Placement::Apply(Vec3 p) const { return Turn(p * scale) + offset; }

std::array<float, 16> Placement::Matrix() const {
    const float c = std::cos(yaw) * scale;
    const float s = std::sin(yaw) * scale;
    // The same transform as Apply: each group of four is the image of the x, y or z axis, and the
    // last group holds the offset.
    return {c, 0, -s, 0, 0, scale, 0, 0, s, 0, c, 0, offset.x, offset.y, offset.z, 1};
}

float Noise3(Vec3 p, std::uint32_t seed) {
    // Floor, not a plain cast, which would round towards zero: -0.3 belongs to cell -1 with
    // fraction 0.7.
    const float fx = std::floor(p.x);
    const float fy = std::floor(p.y);
    const float fz = std::floor(p.z);
    const auto x = static_cast<std::int32_t>(fx);
    const auto y = static_cast<std::int32_t>(fy);
    const auto z = static_cast<std::int32_t>(fz);
    const float u = Smooth(p.x - fx);
    const float v = Smooth(p.y - fy);
    const float w = Smooth(p.z - fz);
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    // The eight corners are blended along x, then y, then z. The digits in the names are the y and
    // z steps of the edge. The result is a weighted mean, so it stays within -1..1 apart from
    // rounding.
    const float x00 = lerp(Lattice(x, y, z, seed), Lattice(x + 1, y, z, seed), u);
    const float x10 = lerp(Lattice(x, y + 1, z, seed), Lattice(x + 1, y + 1, z, seed), u);
    const float x01 = lerp(Lattice(x, y, z + 1, seed), Lattice(x + 1, y, z + 1, seed), u);
    const float x11 = lerp(Lattice(x, y + 1, z + 1, seed), Lattice(x + 1, y + 1, z + 1, seed), u);
    return lerp(lerp(x00, x10, v), lerp(x01, x11, v), w);
}

float Fbm3(Vec3 p, std::uint32_t seed, int octaves) {
    float sum = 0;
    float amplitude = 0.5f;
    for (int i = 0; i < octaves; ++i) {
        // A seed of its own gives each octave a different pattern. The amplitudes 0.5, 0.25 and so
        // on add up to less than 1, which bounds the sum.
        sum += amplitude * Noise3(p, seed + static_cast<std::uint32_t>(i));
        // A factor slightly off 2 keeps the lattice planes of successive octaves from lining up
        // away from the origin.
        p = p * 2.03f;
        amplitude *= 0.5f;
    }
    return sum;
}

void AddSurface(Mesh& mesh, const Surface& surface, int nu, int nv, float uScale, float vScale, bool flip, int joint) {
    const std::size_t first = mesh.positions.size();
    const std::size_t added = static_cast<std::size_t>(nu + 1) * static_cast<std::size_t>(nv + 1);
    // GeometryBytes stores 16-bit indices, which reach vertex 65535. Checked before anything is
    // added, so the mesh is unchanged when this throws.
    if (first + added > 65536) {
        throw std::runtime_error("a mesh of more than 65536 vertices");
    }
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i) {
            // nu and nv must be at least 1. Both ends are sampled, so a surface that closes on
            // itself gets separate vertices along its seam.
            const float u = static_cast<float>(i) / static_cast<float>(nu);
            const float v = static_cast<float>(j) / static_cast<float>(nv);
            mesh.positions.push_back(surface(u, v));
            mesh.uv0.push_back({u * uScale, v * vScale});
            // A negative joint means unskinned. Skinned and unskinned parts must not share a mesh,
            // or the joints fall out of step with the positions.
            if (joint >= 0) {
                mesh.joints.push_back({joint, joint});
                mesh.secondWeights.push_back(0.0f);
            }
        }
    }
    const auto at = [&](int i, int j) {
        // Rows follow each other: with nu = 4, point (1, 2) is first + 2 * 5 + 1 = first + 11.
        return static_cast<std::uint32_t>(first + static_cast<std::size_t>(j) * static_cast<std::size_t>(nu + 1) +
                                          static_cast<std::size_t>(i));
    };
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            // The corners in order round the cell. Unflipped triangles face along the u direction
            // crossed with the v direction; flipping reverses the winding and with it the normals
            // from Finish.
            const std::uint32_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (flip) {
                mesh.indices.insert(mesh.indices.end(), {a, c, b, a, d, c});
            } else {
                mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
            }
        }
    }
}

void AddMesh(Mesh& mesh, const Mesh& part, const Placement& where) {
    // Taken before anything is appended: with 100 vertices present, index 3 of the part becomes
    // 103.
    const auto first = static_cast<std::uint32_t>(mesh.positions.size());
    if (mesh.positions.size() + part.positions.size() > 65536) {
        throw std::runtime_error("a mesh of more than 65536 vertices");
    }
    for (std::size_t i = 0; i < part.positions.size(); ++i) {
        mesh.positions.push_back(where.Apply(part.positions[i]));
        mesh.uv0.push_back(part.uv0[i]);
        if (!part.joints.empty()) {
            mesh.joints.push_back(part.joints[i]);
            mesh.secondWeights.push_back(part.secondWeights[i]);
        }
    }
    for (std::uint32_t index : part.indices) {
        mesh.indices.push_back(first + index);
    }
}

void Finish(Mesh& mesh) {
    const std::size_t n = mesh.positions.size();
    // Starting from zero lets Finish run again after more parts were added.
    mesh.normals.assign(n, Vec3{});
    std::vector<Vec3> tangents(n, Vec3{});
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t i0 = mesh.indices[t], i1 = mesh.indices[t + 1], i2 = mesh.indices[t + 2];
        const Vec3 e1 = mesh.positions[i1] - mesh.positions[i0];
        const Vec3 e2 = mesh.positions[i2] - mesh.positions[i0];
        // Left unnormalised: its length is twice the triangle's area, so larger triangles weigh
        // more in the vertex normal.
        const Vec3 face = Cross(e1, e2);
        const float du1 = mesh.uv0[i1][0] - mesh.uv0[i0][0], dv1 = mesh.uv0[i1][1] - mesh.uv0[i0][1];
        const float du2 = mesh.uv0[i2][0] - mesh.uv0[i0][0], dv2 = mesh.uv0[i2][1] - mesh.uv0[i0][1];
        const float det = du1 * dv2 - du2 * dv1;
        // The direction in which u grows. When the texture coordinates span no area det is near
        // zero, and the first edge is used instead of dividing by it.
        const Vec3 tangent = std::fabs(det) > 1e-12f ? (e1 * dv2 - e2 * dv1) * (1.0f / det) : e1;
        for (std::uint32_t i : {i0, i1, i2}) {
            mesh.normals[i] = mesh.normals[i] + face;
            tangents[i] = tangents[i] + Normalized(tangent);
        }
    }
    mesh.tangents.resize(n);
    mesh.uv1.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        mesh.normals[i] = Normalized(mesh.normals[i]);
        // Removes the part along the normal, leaving the tangent at right angles to it.
        const Vec3 t = tangents[i] - mesh.normals[i] * Dot(mesh.normals[i], tangents[i]);
        mesh.tangents[i] = Dot(t, t) > 1e-12f ? Normalized(t) : Normalized(Cross(mesh.normals[i], Vec3{0, 0, 1}));
        // A projection along y: 20 units make one repeat, so x = 30 gives 1.5.
        mesh.uv1[i] = {mesh.positions[i].x * 0.05f, mesh.positions[i].z * 0.05f};
    }
}

std::string GeometryBytes(const Mesh& mesh, const std::vector<std::string>& jointNames) {
    const std::size_t n = mesh.positions.size();
    std::string out;
    out.reserve(n * 60 + mesh.indices.size() * 2 + 16);
    Put(out, static_cast<std::uint32_t>(n));
    Put(out, static_cast<std::uint32_t>(mesh.indices.size()));
    for (std::uint32_t index : mesh.indices) {
        // The narrowing loses nothing while a mesh keeps to the vertex limit of AddSurface and
        // AddMesh.
        Put(out, static_cast<std::uint16_t>(index));
    }
    // Each attribute is written as a whole array, not interleaved by vertex. No lengths follow, so
    // the arrays must have n entries each.
    for (Vec3 p : mesh.positions) {
        PutVec(out, p);
    }
    for (Vec3 v : mesh.normals) {
        PutVec(out, v);
    }
    for (Vec3 v : mesh.tangents) {
        PutVec(out, v);
    }
    for (const auto& uv : mesh.uv0) {
        Put(out, uv[0]);
        Put(out, uv[1]);
    }
    const bool skinned = !mesh.joints.empty();
    // The flag decides what follows: the second texture set for 0, or joint weights in its place
    // for 1.
    Put(out, static_cast<std::uint32_t>(skinned ? 1 : 0));
    if (!skinned) {
        for (const auto& uv : mesh.uv1) {
            Put(out, uv[0]);
            Put(out, uv[1]);
        }
        return out;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const float second = mesh.secondWeights[i];
        // A second joint counts only with a positive weight and a different joint; otherwise the
        // first takes the full weight.
        const bool two = second > 0.0f && mesh.joints[i][1] != mesh.joints[i][0];
        Put(out, static_cast<std::uint32_t>(two ? 2 : 1));
        const auto put = [&](int joint, float weight) {
            // at() throws for a joint without a name, including a negative one, which converts to
            // a huge index.
            const std::string& name = jointNames.at(static_cast<std::size_t>(joint));
            Put(out, static_cast<std::uint32_t>(name.size()));
            out += name;
            Put(out, weight);
        };
        // The pair adds up to 1: a second weight of 0.25 leaves 0.75 for the first joint.
        put(mesh.joints[i][0], two ? 1.0f - second : 1.0f);
        if (two) {
            put(mesh.joints[i][1], second);
        }
    }
    return out;
}

} // namespace Shipped

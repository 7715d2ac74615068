#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace Shipped {

namespace {

constexpr float kPi = 3.14159265f;

int Cells(float count, float detail, int least = 3) {
    return std::max(least, static_cast<int>(std::lround(count * detail)));
}

// A surface of revolution about y: the profile gives (radius, height) for v; `relief` adds to the
// radius by angle and v.
void Lathe(Mesh& mesh, const std::function<std::array<float, 2>(float)>& profile,
           const std::function<float(float, float)>& relief, int nu, int nv, float uScale, float vScale, int joint = -1,
           Vec3 centre = {}) {
    AddSurface(
        mesh,
        [&](float u, float v) {
            const auto rh = profile(v);
            const float angle = u * 2 * kPi;
            const float r = rh[0] + relief(angle, v);
            return centre + Vec3{r * std::cos(angle), rh[1], -r * std::sin(angle)};
        },
        nu, nv, uScale, vScale, false, joint);
}

// A displaced sphere (lat-long), squashed by `scale`.
void Blob(Mesh& mesh, Vec3 centre, Vec3 scale, float roughness, std::uint32_t seed, int nu, int nv, float uvScale,
          int joint = -1) {
    AddSurface(
        mesh,
        [&](float u, float v) {
            const float theta = u * 2 * kPi, phi = v * kPi;
            // The seam and the poles take the same displacement from the point on the unit sphere.
            Vec3 d{std::sin(phi) * std::cos(theta), -std::cos(phi), -std::sin(phi) * std::sin(theta)};
            const float k = 1.0f + roughness * Fbm3(d * 1.7f, seed, 5);
            return centre + Vec3{d.x * scale.x * k, d.y * scale.y * k, d.z * scale.z * k};
        },
        nu, nv, uvScale, uvScale * 0.5f, false, joint);
}

// A quad face subdivided n x m, displaced along its normal by `relief`(s, t) with s, t in metres.
void Panel(Mesh& mesh, Vec3 corner, Vec3 u, Vec3 v, int nu, int nv, float texelsPerMetre,
           const std::function<float(float, float)>& relief) {
    const Vec3 normal = Normalized(Cross(u, v));
    const float lu = std::sqrt(Dot(u, u)), lv = std::sqrt(Dot(v, v));
    AddSurface(
        mesh, [&](float a, float b) { return corner + u * a + v * b + normal * relief(a * lu, b * lv); }, nu, nv,
        lu * texelsPerMetre, lv * texelsPerMetre);
}

// A box of six panels with a little relief.
void Block(Mesh& mesh, Vec3 c, Vec3 h, int cellsPerMetre, float relief, std::uint32_t seed) {
    const auto bump = [&](float s, float t) { return relief * Fbm3(Vec3{s, t, static_cast<float>(seed)}, seed, 3); };
    const auto n = [&](float length) { return std::max(1, static_cast<int>(length * static_cast<float>(cellsPerMetre))); };
    const Vec3 X{2 * h.x, 0, 0}, Y{0, 2 * h.y, 0}, Z{0, 0, 2 * h.z};
    const Vec3 lo = c - h;
    Panel(mesh, lo + Z, X, Y, n(X.x), n(Y.y), 0.5f, bump);                   // +z
    Panel(mesh, lo + X, Vec3{} - X, Y, n(X.x), n(Y.y), 0.5f, bump);          // -z
    Panel(mesh, lo + X + Z, Vec3{} - Z, Y, n(Z.z), n(Y.y), 0.5f, bump);      // +x
    Panel(mesh, lo, Z, Y, n(Z.z), n(Y.y), 0.5f, bump);                       // -x
    Panel(mesh, lo + Y + Z, X, Vec3{} - Z, n(X.x), n(Z.z), 0.5f, bump);      // +y
    Panel(mesh, lo, X, Z, n(X.x), n(Z.z), 0.5f, bump);                       // -y
}

float Fluted(float angle, float v, float top) {
    if (v < 0.08f || v > top) {
        return 0.0f;
    }
    return -0.03f * std::pow(std::fabs(std::sin(angle * 10.0f)), 0.5f);
}

Mesh Column(float detail, float height, bool broken, std::uint32_t seed) {
    Mesh m;
    const float top = broken ? 0.62f : 1.0f;
    const auto profile = [&](float v) -> std::array<float, 2> {
        const float y = v * height * top;
        float r = 0.42f - 0.05f * v;
        if (y < 0.4f) {
            r = 0.62f;
        } else if (y < 0.6f) {
            r = 0.62f - (y - 0.4f) * 0.8f;
        }
        if (!broken && y > height - 0.8f) {
            r = 0.4f + (y - (height - 0.8f)) * 0.45f;
        }
        return {r, y};
    };
    const auto relief = [&](float angle, float v) {
        const Vec3 p{std::cos(angle) * 2, v * height, std::sin(angle) * 2};
        float r = Fluted(angle, v, 0.9f) + 0.02f * Fbm3(p * 2.0f, seed, 4);
        if (broken && v > 0.9f) {
            r -= 0.2f * std::max(0.0f, Fbm3(p * 1.5f, seed + 5, 3) + 0.2f);
        }
        return r;
    };
    Lathe(m, profile, relief, Cells(120, detail, 8), Cells(80, detail, 4), 2, height * 0.5f);
    // The top: a cap, jagged when broken.
    const float capY = height * top;
    AddSurface(
        m,
        [&](float u, float v) {
            const float angle = u * 2 * kPi;
            const float r = (1 - v) * (broken ? 0.4f : 0.76f);
            const float y = capY + (broken ? 0.25f * Fbm3(Vec3{r * std::cos(angle) * 3, 0, r * std::sin(angle) * 3}, seed, 3) : 0.0f);
            return Vec3{r * std::cos(angle), y, -r * std::sin(angle)};
        },
        Cells(60, detail, 8), Cells(10, detail, 2), 1, 1);
    Finish(m);
    return m;
}

// A round arch spanning `span` (from x = 0 to span) on imposts at height `spring`, a band of
// voussoirs `depth` thick along z and `band` deep radially.
Mesh Arch(float detail, float span, float spring, float depth, float band, std::uint32_t seed) {
    Mesh m;
    const float radius = span / 2;
    const int nu = Cells(160, detail, 8), nv = Cells(48, detail, 8);
    AddSurface(
        m,
        [&](float u, float v) {
            const float angle = kPi * (1 - u);
            // Around the rectangular section: inner face, front, outer face, back.
            float r = radius, z = 0;
            const float s = v * 4;
            if (s < 1) {
                r = radius;
                z = depth * (s - 0.5f);
            } else if (s < 2) {
                r = radius + band * (s - 1);
                z = depth * 0.5f;
            } else if (s < 3) {
                r = radius + band;
                z = depth * (0.5f - (s - 2));
            } else {
                r = radius + band * (1 - (s - 3));
                z = -depth * 0.5f;
            }
            // Voussoir joints: grooves every 1/15 of the arch.
            const float joint = std::fabs(std::sin(u * 15 * kPi));
            const float groove = joint < 0.08f ? -0.04f : 0.0f;
            const Vec3 p{radius + r * std::cos(angle), spring + r * std::sin(angle), z};
            const float bump = 0.025f * Fbm3(p * 3.0f, seed, 4) + groove;
            const Vec3 dir{std::cos(angle), std::sin(angle), 0};
            return p + dir * (s < 1 ? -bump : s >= 2 && s < 3 ? bump : 0.0f) + Vec3{0, 0, (s >= 1 && s < 2) ? bump : (s >= 3 ? -bump : 0.0f)};
        },
        nu, nv, 6, 2);
    // The spandrel wall above the arch up to the cornice, front and back.
    for (const float side : {1.0f, -1.0f}) {
        AddSurface(
            m,
            [&](float u, float v) {
                const float x = u * span;
                const float dx = x - radius;
                const float arc = spring + std::sqrt(std::max(0.0f, (radius + band) * (radius + band) - dx * dx));
                const float top = spring + radius + band + 1.2f;
                const float y = arc + (top - arc) * v;
                const Vec3 p{x, y, side * depth * 0.5f};
                return p + Vec3{0, 0, side * 0.02f * Fbm3(p * 2.5f, seed + 3, 3)};
            },
            Cells(64, detail, 4), Cells(24, detail, 2), span / 2, 1.5f, side < 0);
    }
    Finish(m);
    return m;
}

// Bricks in a running bond, joints sunk into the wall face.
// The gentle unevenness of laid masonry, in metres at (s, t) metres along the surface. Mortar
// joints are the normal maps' detail: grooves in the geometry would be narrower than its cells
// and alias into stripes of shading.
float MasonryRelief(float s, float t, std::uint32_t seed) { return 0.012f * Fbm3(Vec3{s * 3, t * 3, 0}, seed, 3); }

Mesh Wall(float detail, float width, float height, std::uint32_t seed) {
    Mesh m;
    Panel(m, Vec3{0, 0, 0}, Vec3{width, 0, 0}, Vec3{0, height, 0}, Cells(width * 10, detail, 4),
          Cells(height * 10, detail, 4), 0.25f, [&](float s, float t) { return MasonryRelief(s, t, seed); });
    Finish(m);
    return m;
}

// A square of ceiling facing down from y = 0, crossed by beams that hang below it.
Mesh Ceiling(float detail, float size, std::uint32_t seed) {
    Mesh m;
    Panel(m, Vec3{0, 0, 0}, Vec3{size, 0, 0}, Vec3{0, 0, size}, Cells(size * 2, detail, 2), Cells(size * 2, detail, 2), 0.25f,
          [&](float s, float t) { return 0.01f * Fbm3(Vec3{s, t, 5}, seed, 2); });
    constexpr int kBeams = 4;
    for (int i = 0; i < kBeams; ++i) {
        const float z = size * (static_cast<float>(i) + 0.5f) / kBeams;
        Block(m, Vec3{size / 2, -0.2f, z}, Vec3{size / 2, 0.2f, 0.15f}, Cells(4, detail, 2), 0.01f, seed + static_cast<std::uint32_t>(i));
    }
    Finish(m);
    return m;
}

Mesh Floor(float detail, float size, std::uint32_t seed) {
    Mesh m;
    // Unevenness only: the joints between the slabs are the normal map's (MasonryRelief).
    const auto relief = [&](float s, float t) { return 0.015f * Fbm3(Vec3{s * 2, 0, t * 2}, seed, 4); };
    // A floor faces up: u along +z, v along +x.
    Panel(m, Vec3{0, 0, 0}, Vec3{0, 0, size}, Vec3{size, 0, 0}, Cells(size * 16, detail, 4), Cells(size * 16, detail, 4),
          0.125f, relief);
    Finish(m);
    return m;
}

// One quarter of a terrain tile (0 to 3: its z half, then its x half), in the tile's frame, so that the
// four quarters of a tile meet and each stays within the 16-bit index range.
Mesh TerrainQuarter(float detail, float size, std::uint32_t seed, int quarter) {
    Mesh m;
    const int n = Cells(110, detail, 4);
    const float u0 = 0.5f * static_cast<float>(quarter / 2), v0 = 0.5f * static_cast<float>(quarter % 2);
    AddSurface(
        m,
        [&](float a, float b) {
            const float u = u0 + 0.5f * a, v = v0 + 0.5f * b;
            const float x = v * size, z = u * size;
            const Vec3 p{x * 0.08f, 0, z * 0.08f};
            float h = 0.9f * Fbm3(p, seed, 6) + 0.08f * Fbm3(p * 12.0f, seed + 9, 3);
            // Edges at zero height so that neighbouring tiles meet.
            const float edge = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
            h *= std::min(1.0f, edge * 8.0f);
            return Vec3{x, h, z};
        },
        n, n, size / 8, size / 8);
    for (auto& uv : m.uv0) {
        uv = {uv[0] + u0 * size / 4, uv[1] + v0 * size / 4};
    }
    Finish(m);
    return m;
}

Mesh Stairs(float detail, int steps, std::uint32_t seed) {
    Mesh m;
    for (int i = 0; i < steps; ++i) {
        const float y = 0.2f * static_cast<float>(i);
        Block(m, Vec3{0.2f + 0.4f * static_cast<float>(i), y + 0.1f, 0}, Vec3{0.2f, 0.1f, 2.0f},
              Cells(12, detail, 2), 0.015f, seed + static_cast<std::uint32_t>(i));
    }
    Finish(m);
    return m;
}

Mesh Rock(float detail, Vec3 scale, float roughness, std::uint32_t seed) {
    Mesh m;
    Blob(m, Vec3{0, scale.y * 0.6f, 0}, scale, roughness, seed, Cells(160, detail, 8), Cells(90, detail, 6), 4);
    Finish(m);
    return m;
}

Mesh Rubble(float detail, std::uint32_t seed) {
    Mesh m;
    for (int i = 0; i < 9; ++i) {
        const float a = static_cast<float>(i) * 2.4f + static_cast<float>(seed);
        const float r = 0.2f + 0.06f * static_cast<float>(i % 4);
        Blob(m, Vec3{std::cos(a) * 0.9f * static_cast<float>(i % 3), r * 0.5f, std::sin(a) * 0.8f * static_cast<float>(i % 3)},
             Vec3{r * 1.4f, r, r * 1.1f}, 0.5f, seed + static_cast<std::uint32_t>(i) * 13u, Cells(40, detail, 6),
             Cells(24, detail, 4), 1);
    }
    Finish(m);
    return m;
}

Mesh Barrel(float detail, std::uint32_t seed) {
    Mesh m;
    Lathe(
        m, [](float v) -> std::array<float, 2> { return {0.42f + 0.08f * std::sin(v * kPi), v * 1.2f}; },
        [&](float angle, float v) {
            const float hoop = (std::fabs(v - 0.15f) < 0.03f || std::fabs(v - 0.85f) < 0.03f) ? 0.015f : 0.0f;
            const float stave = std::fabs(std::sin(angle * 12.0f)) < 0.06f ? -0.006f : 0.0f;
            return hoop + stave + 0.004f * Fbm3(Vec3{angle, v * 4, 0}, seed, 2);
        },
        Cells(72, detail, 8), Cells(40, detail, 4), 3, 1);
    AddSurface(m, [](float u, float v) { const float a = u * 2 * kPi, r = 0.42f * (1 - v); return Vec3{r * std::cos(a), 1.2f, -r * std::sin(a)}; },
               Cells(36, detail, 6), Cells(6, detail, 1), 1, 1);
    Finish(m);
    return m;
}

Mesh Urn(float detail, std::uint32_t seed) {
    Mesh m;
    Lathe(
        m,
        [](float v) -> std::array<float, 2> {
            const float r = v < 0.1f ? 0.25f : 0.18f + 0.32f * std::sin((v - 0.05f) * kPi * 1.1f) * (v < 0.85f ? 1.0f : 0.6f);
            return {std::max(0.12f, r), v * 1.1f};
        },
        [&](float angle, float v) { return 0.008f * std::sin(angle * 24.0f) * (v > 0.4f && v < 0.6f ? 1.0f : 0.0f) +
                                           0.004f * Fbm3(Vec3{angle, v * 6, 1}, seed, 2); },
        Cells(64, detail, 8), Cells(48, detail, 4), 2, 1);
    Finish(m);
    return m;
}

Mesh Crate(float detail, std::uint32_t seed) {
    Mesh m;
    Block(m, Vec3{0, 0.45f, 0}, Vec3{0.45f, 0.45f, 0.45f}, Cells(24, detail, 2), 0.01f, seed);
    Finish(m);
    return m;
}

Mesh Brazier(float detail, std::uint32_t seed) {
    Mesh m;
    Lathe(
        m,
        [](float v) -> std::array<float, 2> {
            if (v < 0.5f) {
                return {0.08f + 0.02f * std::sin(v * 30.0f), v * 2.0f};
            }
            const float t = (v - 0.5f) * 2.0f;
            return {0.1f + 0.5f * std::sqrt(t), 1.0f + 0.35f * t};
        },
        [&](float angle, float v) { return 0.01f * Fbm3(Vec3{angle * 2, v * 8, 2}, seed, 2); }, Cells(48, detail, 8),
        Cells(40, detail, 4), 2, 1);
    Finish(m);
    return m;
}

// A tapering trunk bending with height, and three branches.
Mesh Trunk(float detail, std::uint32_t seed) {
    Mesh m;
    const auto tube = [&](Vec3 base, Vec3 axis, float length, float r0, float r1, int nu, int nv) {
        const Vec3 a = Normalized(axis);
        const Vec3 side = Normalized(Cross(a, std::fabs(a.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}));
        const Vec3 up = Cross(side, a);
        AddSurface(
            m,
            [&](float u, float v) {
                const float angle = u * 2 * kPi;
                const Vec3 centre = base + a * (v * length) + Vec3{0.3f * v * v, 0, 0.2f * v * v} * length * 0.2f;
                const Vec3 dir = side * std::cos(angle) + up * std::sin(angle);
                const float ridge = 0.06f * std::fabs(std::sin(angle * 7 + v * 3)) + 0.04f * Fbm3(centre * 2.0f + dir, seed, 3);
                const float r = (r0 + (r1 - r0) * v) * (1 + ridge) * (v < 0.05f ? 1.4f - v * 8 : 1.0f);
                return centre + dir * r;
            },
            nu, nv, 2, length / 2, true);
    };
    tube(Vec3{0, -0.2f, 0}, Vec3{0, 1, 0}, 7.0f, 0.5f, 0.12f, Cells(64, detail, 6), Cells(96, detail, 4));
    tube(Vec3{0.05f, 3.4f, 0}, Vec3{1, 1.1f, 0.2f}, 3.2f, 0.2f, 0.05f, Cells(24, detail, 4), Cells(40, detail, 3));
    tube(Vec3{0, 4.2f, 0.05f}, Vec3{-0.6f, 1, 0.9f}, 2.8f, 0.17f, 0.04f, Cells(24, detail, 4), Cells(40, detail, 3));
    tube(Vec3{0, 5.0f, -0.05f}, Vec3{-0.3f, 1, -1}, 2.4f, 0.14f, 0.04f, Cells(24, detail, 4), Cells(40, detail, 3));
    Finish(m);
    return m;
}

// Clusters of crossed leaf cards around a crown.
Mesh Foliage(float detail, Vec3 crown, Vec3 spread, int cards, float cardSize, std::uint32_t seed) {
    Mesh m;
    const int count = std::max(8, static_cast<int>(static_cast<float>(cards) * detail));
    // Fewer cards at lower detail are larger, so that every level of detail covers the crown alike
    // and a switch of levels in view does not thin the leaves.
    cardSize *= std::sqrt(static_cast<float>(cards) / static_cast<float>(count));
    for (int i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        const Vec3 d{Noise3(Vec3{fi * 0.37f, 1, 0}, seed) * 2, Noise3(Vec3{fi * 0.41f, 2, 0}, seed), Noise3(Vec3{fi * 0.29f, 3, 0}, seed) * 2};
        const Vec3 c{crown.x + d.x * spread.x, crown.y + d.y * spread.y, crown.z + d.z * spread.z};
        const float yaw = fi * 2.39996f;
        const Vec3 u{std::cos(yaw) * cardSize, 0, std::sin(yaw) * cardSize};
        const Vec3 v{0, cardSize * 0.8f, 0};
        // A card bends along one direction only: four cells across it are enough at any detail.
        const int n = std::min(4, Cells(4, detail, 1));
        AddSurface(m, [&](float a, float b) {
            const Vec3 p = c + u * (a - 0.5f) + v * (b - 0.5f);
            return p + Vec3{0, -0.15f * cardSize * (a - 0.5f) * (a - 0.5f) * 4, 0};
        }, n, n, 1, 1);
    }
    Finish(m);
    return m;
}

Mesh Gear(float detail, float radius, int teeth, float thickness) {
    Mesh m;
    const auto outline = [&](float angle) {
        const float t = 0.5f + 0.5f * std::sin(angle * static_cast<float>(teeth));
        return radius * (0.88f + 0.12f * std::min(1.0f, std::max(0.0f, (t - 0.3f) * 3.0f)));
    };
    const int nu = Cells(static_cast<float>(teeth) * 16, detail, 24);
    for (const float side : {1.0f, -1.0f}) {
        AddSurface(
            m,
            [&](float u, float v) {
                const float angle = u * 2 * kPi;
                const float r = 0.15f * radius + (outline(angle) - 0.15f * radius) * v;
                const float spoke = (r > radius * 0.3f && r < radius * 0.75f && std::fabs(std::sin(angle * 3)) > 0.3f) ? -0.3f * thickness : 0.0f;
                return Vec3{r * std::cos(angle), r * std::sin(angle), side * (thickness * 0.5f + spoke)};
            },
            nu, Cells(16, detail, 3), 2, 1, side > 0);
    }
    AddSurface(
        m,
        [&](float u, float v) {
            const float angle = u * 2 * kPi;
            const float r = outline(angle);
            return Vec3{r * std::cos(angle), r * std::sin(angle), thickness * (0.5f - v)};
        },
        nu, Cells(4, detail, 1), 4, 0.2f, true);
    Finish(m);
    return m;
}

Mesh Pipe(float detail, float length, float radius, std::uint32_t seed) {
    Mesh m;
    AddSurface(
        m,
        [&](float u, float v) {
            const float angle = u * 2 * kPi;
            const float x = v * length;
            const float flange = std::fmod(x, 2.0f) < 0.12f ? 0.035f : 0.0f;
            const float r = radius + flange + 0.004f * Fbm3(Vec3{x, angle, 0}, seed, 2);
            return Vec3{x, r * std::cos(angle), r * std::sin(angle)};
        },
        Cells(32, detail, 6), Cells(length * 12, detail, 4), 2, length);
    Finish(m);
    return m;
}

Mesh Vault(float detail, float length, float radius, std::uint32_t seed) {
    Mesh m;
    AddSurface(
        m,
        [&](float u, float v) {
            const float angle = kPi * u;
            const float x = v * length;
            const float rib = std::fmod(x, 2.5f) < 0.25f ? -0.08f : 0.0f;
            const float r = radius + rib + MasonryRelief(angle * radius, x, seed);
            return Vec3{x, r * std::sin(angle), r * std::cos(angle)};
        },
        Cells(80, detail, 6), Cells(length * 8, detail, 4), radius, length / 2);
    Finish(m);
    return m;
}

Mesh Banner(float detail, std::uint32_t seed) {
    Mesh m;
    AddSurface(
        m,
        [&](float u, float v) {
            const float wave = 0.06f * std::sin(u * 9.0f + v * 4.0f) + 0.03f * Noise3(Vec3{u * 4, v * 4, 0}, seed);
            return Vec3{u * 1.6f - 0.8f, 4.0f * (1 - v), wave * v};
        },
        Cells(24, detail, 2), Cells(60, detail, 4), 1, 2, true);
    Finish(m);
    return m;
}

Mesh SkyDome(float detail) {
    Mesh m;
    AddSurface(
        m,
        [](float u, float v) {
            const float theta = u * 2 * kPi, phi = v * kPi;
            return Vec3{400 * std::sin(phi) * std::cos(theta), -400 * std::cos(phi), 400 * std::sin(phi) * std::sin(theta)};
        },
        Cells(64, detail, 8), Cells(32, detail, 4), 1, 1);
    Finish(m);
    return m;
}

Mesh Statue(float detail, std::uint32_t seed) {
    Mesh m;
    Block(m, Vec3{0, 0.5f, 0}, Vec3{0.7f, 0.5f, 0.7f}, Cells(10, detail, 2), 0.02f, seed);
    Blob(m, Vec3{0, 2.0f, 0}, Vec3{0.45f, 1.0f, 0.35f}, 0.25f, seed + 1, Cells(80, detail, 8), Cells(60, detail, 6), 2);
    Blob(m, Vec3{0, 3.25f, 0}, Vec3{0.22f, 0.28f, 0.24f}, 0.1f, seed + 2, Cells(48, detail, 8), Cells(32, detail, 6), 1);
    Blob(m, Vec3{0.5f, 2.4f, 0.1f}, Vec3{0.12f, 0.6f, 0.12f}, 0.2f, seed + 3, Cells(32, detail, 6), Cells(24, detail, 4), 1);
    Blob(m, Vec3{-0.5f, 2.4f, 0.1f}, Vec3{0.12f, 0.6f, 0.12f}, 0.2f, seed + 4, Cells(32, detail, 6), Cells(24, detail, 4), 1);
    Finish(m);
    return m;
}

} // namespace

std::vector<Shape> StaticShapes(float d) {
    std::vector<Shape> shapes;
    const auto add = [&](const std::string& name, Mesh mesh) { shapes.push_back({name, std::move(mesh)}); };
    add("column", Column(d, 8.0f, false, 11));
    add("column_broken", Column(d, 8.0f, true, 12));
    add("column_small", Column(d, 4.0f, false, 13));
    add("arch", Arch(d, 5.0f, 8.0f, 1.2f, 0.7f, 21));
    add("arch_small", Arch(d, 4.0f, 2.4f, 0.8f, 0.4f, 22));
    add("wall_8x12", Wall(d, 8.0f, 12.0f, 31));
    add("wall_5x6", Wall(d, 5.0f, 6.0f, 32));
    add("wall_4x8", Wall(d, 4.0f, 8.0f, 33));
    add("wall_8x4", Wall(d, 8.0f, 4.0f, 35));
    add("wall_2x8", Wall(d, 2.0f, 8.0f, 34));
    add("floor_8", Floor(d, 8.0f, 41));
    add("ceiling_8", Ceiling(d, 8.0f, 43));
    add("floor_5", Floor(d, 5.0f, 42));
    for (int q = 0; q < 4; ++q) {
        add("terrain_a" + std::to_string(q), TerrainQuarter(d, 24.0f, 51, q));
        add("terrain_b" + std::to_string(q), TerrainQuarter(d, 24.0f, 52, q));
    }
    add("stairs", Stairs(d, 10, 61));
    add("rock_a", Rock(d, Vec3{2.5f, 1.6f, 2.0f}, 0.45f, 71));
    add("rock_b", Rock(d, Vec3{1.4f, 1.0f, 1.8f}, 0.6f, 72));
    add("rock_c", Rock(d, Vec3{3.5f, 2.4f, 3.0f}, 0.35f, 73));
    add("rubble_a", Rubble(d, 81));
    add("rubble_b", Rubble(d, 82));
    add("barrel", Barrel(d, 91));
    add("urn", Urn(d, 92));
    add("crate", Crate(d, 93));
    add("brazier", Brazier(d, 94));
    add("trunk", Trunk(d, 101));
    add("crown", Foliage(d, Vec3{0, 6.5f, 0}, Vec3{2.6f, 1.6f, 2.6f}, 900, 1.1f, 102));
    add("bush", Foliage(d, Vec3{0, 0.7f, 0}, Vec3{1.2f, 0.5f, 1.2f}, 220, 0.7f, 103));
    add("gear_large", Gear(d, 2.4f, 28, 0.4f));
    add("gear_small", Gear(d, 1.1f, 14, 0.3f));
    add("pipe", Pipe(d, 20.0f, 0.25f, 111));
    add("vault", Vault(d, 24.0f, 4.0f, 112));
    add("banner", Banner(d, 121));
    add("statue", Statue(d, 131));
    add("sky_dome", SkyDome(d));
    return shapes;
}

const Skeleton& FigureSkeleton() {
    static const Skeleton kSkeleton{
        {"place", "pelvis", "spine", "head", "arm_l", "arm_r", "thigh_l", "shin_l", "thigh_r", "shin_r"},
        {-1, 0, 1, 2, 2, 2, 1, 6, 1, 8},
        {{0, 0, 0}, {0, 1.0f, 0}, {0, 1.25f, 0}, {0, 1.6f, 0}, {0.25f, 1.5f, 0}, {-0.25f, 1.5f, 0},
         {0.11f, 0.98f, 0}, {0.11f, 0.52f, 0}, {-0.11f, 0.98f, 0}, {-0.11f, 0.52f, 0}},
    };
    return kSkeleton;
}

Mesh FigureMesh(float d) {
    Mesh m;
    const auto limb = [&](Vec3 centre, Vec3 scale, int joint, std::uint32_t seed) {
        Blob(m, centre, scale, 0.06f, seed, Cells(48, d, 8), Cells(32, d, 6), 1, joint);
    };
    limb(Vec3{0, 1.05f, 0}, Vec3{0.2f, 0.14f, 0.13f}, 1, 1);
    limb(Vec3{0, 1.38f, 0}, Vec3{0.22f, 0.24f, 0.14f}, 2, 2);
    limb(Vec3{0, 1.76f, 0}, Vec3{0.11f, 0.14f, 0.12f}, 3, 3);
    limb(Vec3{0.3f, 1.22f, 0}, Vec3{0.06f, 0.3f, 0.06f}, 4, 4);
    limb(Vec3{-0.3f, 1.22f, 0}, Vec3{0.06f, 0.3f, 0.06f}, 5, 5);
    limb(Vec3{0.11f, 0.76f, 0}, Vec3{0.08f, 0.25f, 0.08f}, 6, 6);
    limb(Vec3{0.11f, 0.28f, 0.02f}, Vec3{0.065f, 0.27f, 0.07f}, 7, 7);
    limb(Vec3{-0.11f, 0.76f, 0}, Vec3{0.08f, 0.25f, 0.08f}, 8, 8);
    limb(Vec3{-0.11f, 0.28f, 0.02f}, Vec3{0.065f, 0.27f, 0.07f}, 9, 9);
    // A cloak from the shoulders, its hem following the thighs.
    AddSurface(
        m,
        [](float u, float v) {
            const float angle = kPi * (0.15f + 0.7f * u);
            const float r = 0.2f + 0.18f * v;
            return Vec3{r * std::cos(angle) * 1.3f, 1.55f - 0.95f * v, -r * std::sin(angle) - 0.02f};
        },
        Cells(32, d, 4), Cells(40, d, 4), 1, 2, true, 2);
    const std::size_t cloak = m.positions.size() - static_cast<std::size_t>((Cells(32, d, 4) + 1) * (Cells(40, d, 4) + 1));
    for (std::size_t i = cloak; i < m.positions.size(); ++i) {
        const float below = std::min(1.0f, std::max(0.0f, (1.25f - m.positions[i].y) / 0.6f));
        m.joints[i] = {2, m.positions[i].x > 0 ? 6 : 8};
        m.secondWeights[i] = below * 0.7f;
    }
    Finish(m);
    return m;
}

} // namespace Shipped

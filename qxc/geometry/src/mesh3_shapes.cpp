/*
 * Appends the vertices, texture coordinates and triangles of a few simple shapes to a mesh. The
 * builders insert at the end of the arrays, yet the indices they write count from vertex 0, so
 * each expects a mesh that has no vertices yet. Two of them share one helper that adds both
 * texture coordinate sets for a quad.
 */
#include <cstdint>

#include "qxc/mesh3.h"

namespace QXC {

namespace {

// Corners are listed in the order CreateQuad writes them; v runs against y, so the y0 side gets v
// = 1.
const Vector2 kQuadTexCoords0[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
const Vector2 kQuadTexCoords1[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

void AppendQuadTexCoords(Mesh3& mesh) {
    mesh.texCoords[0].insert(mesh.texCoords[0].end(), kQuadTexCoords0, kQuadTexCoords0 + 4);
    mesh.texCoords[1].insert(mesh.texCoords[1].end(), kQuadTexCoords1, kQuadTexCoords1 + 4);
}

} // namespace

void Mesh3::CreateQuad(float x0, float x1, float y0, float y1, float z) {
    positions.insert(positions.end(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
    AppendQuadTexCoords(*this);
    indexBuffers[0].insert(indexBuffers[0].end(), {0, 1, 2, 0, 2, 3});
}

void Mesh3::CreateLensFlare() {
    const Vector2 sizes[5] = {{10.0f, 0.5f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {1.25f, 1.25f}, {1.8f, 1.8f}};
    // Left and right u of each quad's strip in the flare texture.
    const Vector2 strips[5] = {{0.0f, 0.25f}, {0.75f, 1.0f}, {0.5f, 0.75f}, {0.5f, 0.75f}, {0.75f, 1.0f}};
    for (int i = 0; i < 5; ++i) {
        const float sx = 0.1f * sizes[i].x;
        const float sy = 0.1f * sizes[i].y;
        // The quads are stacked in depth at z = 0, 0.35, 0.6, 0.85 and 1.1.
        const float z = 0.25f * static_cast<float>(i) + (i > 0 ? 0.1f : 0.0f);
        // Corners go row by row here, not around the quad, hence the index pattern 0 1 2, 2 1 3
        // below.
        positions.insert(positions.end(), {{-sx, -sy, z}, {sx, -sy, z}, {-sx, sy, z}, {sx, sy, z}});
        const float u0 = strips[i].x;
        const float u1 = strips[i].y;
        texCoords[0].insert(texCoords[0].end(), {{u0, 0.0f}, {u1, 0.0f}, {u0, 1.0f}, {u1, 1.0f}});
    }
    for (std::uint16_t j = 0; j < 5; ++j) {
        const std::uint16_t b = static_cast<std::uint16_t>(4 * j);
        indexBuffers[0].insert(indexBuffers[0].end(), {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2),
                                                       static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 1),
                                                       static_cast<std::uint16_t>(b + 3)});
    }
}

void Mesh3::CreateParticleQuads(unsigned count) {
    // 16-bit indices reach 16384 quads.
    const unsigned quads = count < 16384u ? count : 16384u;
    for (unsigned i = 0; i < quads; ++i) {
        // The last quad starts at 4 * 16383 = 65532, so b + 3 is at most 65535.
        const auto b = static_cast<std::uint16_t>(4 * i);
        indexBuffers[0].insert(indexBuffers[0].end(), {b, static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 2), b,
                                                       static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 3)});
        const float n = static_cast<float>(i);
        // All four corners sit at one point that holds the quad's number, so the triangles have no
        // area until the corners are moved apart; the texture coordinates tell them apart.
        positions.insert(positions.end(), 4, Vector3(n, n, n));
        AppendQuadTexCoords(*this);
    }
}

void Mesh3::CreateSparkCross() {
    // Two upright sheets, one in the xy plane and one in the yz plane, both spanning y = -1 to 0.
    positions.insert(positions.end(),
                     {{-1, 0, 0}, {1, 0, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, -1}, {0, -1, 1}});
    indexBuffers[0].insert(indexBuffers[0].end(), {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7});
}

} // namespace QXC

/*
 * Builds the vertex and index data of six fixed shapes and uploads each into its own pair of
 * buffers. The quad, cube and line are written out here, while the sphere, cone and cylinder come
 * from the QXC shape generators. Every shape ends in Upload, which works out the vertex count from
 * the layout's stride, so the floats written per vertex must fill that stride exactly.
 */
#include "scene5/shapes.h"

#include <vector>

#include "ngl/ngl_table.h"
#include "qxc/mesh3.h"
#include "qxc/shapes.h"
#include "qxc/vector.h"

namespace VTRL {

namespace {

constexpr int kSphereSlices = 30;
constexpr int kSphereStacks = 15;
constexpr int kConeSlices = 15;
constexpr int kConeStacks = 1;
constexpr int kCylinderSlices = 15;
constexpr int kCylinderRings = 2;

// The caller gives offsets and stride in bytes; nothing here checks them against the data.
NGL_vertex_descriptor Layout(std::vector<NGL_vertex_attrib> attribs, uint32_t stride)
{
    NGL_vertex_descriptor layout;
    layout.m_attribs = std::move(attribs);
    layout.m_stride = stride;
    return layout;
}

const NGL_vertex_attrib kPosition3{"in_position", NGL_R32_G32_B32_FLOAT, 0};

void Upload(ShapeBuffers& buffers, const NGL_vertex_descriptor& layout, const std::vector<float>& vertices,
            const std::vector<uint16_t>& indices)
{
    // Bytes of data divided by bytes per vertex: the quad's 20 floats are 80 bytes, which at
    // stride 20 makes 4 vertices.
    const uint32_t vertex_count = static_cast<uint32_t>(vertices.size() * sizeof(float) / layout.m_stride);
    ::GenVertexBuffer(buffers.vertex_buffer, layout, vertex_count, vertices.data());
    ::GenIndexBuffer(buffers.index_buffer, NGL_R16_UINT, static_cast<uint32_t>(indices.size()), indices.data());
}

// Packs three floats per vertex without padding, which fits the 12-byte stride of the
// position-only shapes.
std::vector<float> Flatten(const std::vector<QXC::Vector3>& positions)
{
    std::vector<float> vertices;
    vertices.reserve(positions.size() * 3);
    for (const QXC::Vector3& p : positions)
        vertices.insert(vertices.end(), {p.x, p.y, p.z});
    return vertices;
}

void InitQuad(ShapeBuffers& buffers)
{
    const std::vector<float> vertices = {
        -1, -1, 0, 0, 0,
        1, -1, 0, 1, 0,
        1, 1, 0, 1, 1,
        -1, 1, 0, 0, 1,
    };
    // The positions are read as two floats; z stays in the data unread.
    const NGL_vertex_descriptor layout =
        Layout({{"in_position", NGL_R32_G32_FLOAT, 0}, {"in_texcoord0_", NGL_R32_G32_FLOAT, 12}}, 20);
    // Both triangles share the diagonal from corner 0 to corner 2 and run counter-clockwise with y
    // pointing up.
    Upload(buffers, layout, vertices, {0, 1, 2, 0, 2, 3});
}

// Uses a temporary QXC::Mesh3 because CalculateTangents is a method of the mesh; only the
// interleaved copy is uploaded, and the mesh goes away on return.
void InitSphere(ShapeBuffers& buffers)
{
    QXC::Mesh3 sphere("");
    QXC::CreateSphere(sphere.positions, sphere.texCoords[0], sphere.indexBuffers[0], kSphereSlices, kSphereStacks);
    // The sphere is centred on the origin, so the direction to a vertex is its normal. The loop
    // variable is a copy, which leaves the positions themselves unscaled.
    for (QXC::Vector3 p : sphere.positions) {
        p.Normalize();
        sphere.normals.push_back(p);
    }
    // Runs after the positions, texture coordinates, indices and normals have all been filled in.
    sphere.CalculateTangents();

    std::vector<float> vertices;
    for (size_t i = 0; i < sphere.positions.size(); ++i) {
        const QXC::Vector3& p = sphere.positions[i];
        const QXC::Vector2& t = sphere.texCoords[0][i];
        const QXC::Vector3& n = sphere.normals[i];
        // A vertex without a computed tangent gets a zero one, so each vertex still has its 11
        // floats, 44 bytes.
        const QXC::Vector3 b = i < sphere.tangents.size() ? sphere.tangents[i] : QXC::Vector3();
        vertices.insert(vertices.end(), {p.x, p.y, p.z, t.x, t.y, n.x, n.y, n.z, b.x, b.y, b.z});
    }
    const NGL_vertex_descriptor layout = Layout({kPosition3,
                                                 {"in_texcoord0_", NGL_R32_G32_FLOAT, 12},
                                                 {"in_normal", NGL_R32_G32_B32_FLOAT, 20},
                                                 {"in_tangent", NGL_R32_G32_B32_FLOAT, 32}},
                                                44);
    Upload(buffers, layout, vertices, sphere.indexBuffers[0]);
}

// The generator also fills texture coordinates, which are dropped because the cone is uploaded
// with positions only.
void InitCone(ShapeBuffers& buffers)
{
    std::vector<QXC::Vector3> positions;
    std::vector<QXC::Vector2> texcoords;
    std::vector<uint16_t> indices;
    QXC::CreateCone(positions, texcoords, indices, kConeSlices, kConeStacks);
    Upload(buffers, Layout({kPosition3}, 12), Flatten(positions), indices);
}

// Every face has four vertices of its own, since a cube corner shared by three faces would need
// different texture coordinates on each.
void InitCube(ShapeBuffers& buffers)
{
    // Per face: the outward axis and two in-plane axes u, v with u x v pointing outwards. The
    // corners run clockwise seen from outside, so that the face's index order gives triangles
    // that are counter-clockwise, front faces, seen from outside.
    struct Face
    {
        QXC::Vector3 normal, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    for (uint16_t f = 0; f < 6; ++f) {
        for (const auto& corner : corners) {
            // The normal moves the corner out to the face plane and u and v spread it within the
            // plane. Face 0 with corner (-1, 1) gives (1, -1, 1), and its texture coordinates map
            // -1 to 0 and 1 to 1, giving (0, 1).
            const QXC::Vector3 p = faces[f].normal + faces[f].u * corner[0] + faces[f].v * corner[1];
            vertices.insert(vertices.end(), {p.x, p.y, p.z, (corner[0] + 1) * 0.5f, (corner[1] + 1) * 0.5f});
        }
        // Face 2 starts at vertex 8 and so gets the indices 8, 10, 9, 8, 11, 10. Taking corner 2
        // before corner 1 reverses the clockwise corner order.
        const uint16_t base = static_cast<uint16_t>(4 * f);
        indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1), base,
                                       static_cast<uint16_t>(base + 3), static_cast<uint16_t>(base + 2)});
    }
    Upload(buffers, Layout({kPosition3, {"in_texcoord0_", NGL_R32_G32_FLOAT, 12}}, 20), vertices, indices);
}

// As with the cone, the generated texture coordinates are discarded and only positions are
// uploaded.
void InitCylinder(ShapeBuffers& buffers)
{
    std::vector<QXC::Vector3> positions;
    std::vector<QXC::Vector2> texcoords;
    std::vector<uint16_t> indices;
    QXC::CreateCylinder(positions, texcoords, indices, kCylinderSlices, kCylinderRings, nullptr);
    Upload(buffers, Layout({kPosition3}, 12), Flatten(positions), indices);
}

void InitLine(ShapeBuffers& buffers)
{
    // Six floats at stride 12 are two vertices, joined by one index pair.
    Upload(buffers, Layout({kPosition3}, 12), {0, 0, 0, 1, 0, 0}, {0, 1});
}

}  // namespace

Shapes::Shapes() = default;

Shapes::~Shapes() = default;

// The ids start at 0, so the first call creates the vertex buffers; a later call passes the
// existing ids in again.
void Shapes::Init()
{
    InitQuad(quad);
    InitSphere(sphere);
    InitCone(cone);
    InitCube(cube);
    InitCylinder(cylinder);
    InitLine(line);
}

}  // namespace VTRL

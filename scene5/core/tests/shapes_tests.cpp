// The procedural shapes on the recording back end: counts, layouts, bytes and index orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "qxc/shapes.h"
#include "recording_context.h"
#include "scene5/shapes.h"

namespace VTRL {
namespace {

// What Init handed the graphics layer for each buffer id.
struct Uploaded
{
    // Vertex entries fill the layout and count, index entries fill just the indices; the other
    // members keep their defaults.
    NGL_vertex_descriptor layout;
    uint32_t vertex_count = 0;
    std::vector<uint16_t> indices;
};

// While an instance lives, the two table entries point at its hooks, which forward each call to
// the real entry and note the arguments under the id it gave. Table entries are plain function
// pointers, so the state is static and only one instance may be active at a time.
struct Capture
{
    // Two maps are needed because vertex and index buffers are numbered separately, and the same
    // id occurs in both.
    static inline std::map<uint32_t, Uploaded> vertex, index;
    static inline NGL_GenVertexBuffer_fn vertex_original = nullptr;
    static inline NGL_GenIndexBuffer_fn index_original = nullptr;

    static bool Vertex(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t count, const void* data)
    {
        // The real call has to come first: it assigns the id that serves as the key below.
        const bool done = vertex_original(id, layout, count, data);
        vertex[id].layout = layout;
        vertex[id].vertex_count = count;
        return done;
    }
    static bool Index(uint32_t& id, NGL_format format, uint32_t count, const void* data)
    {
        // The copy below reads the data as 16-bit values, so another format would make it read the
        // wrong elements.
        EXPECT_EQ(format, NGL_R16_UINT);
        const bool done = index_original(id, format, count, data);
        const auto* first = static_cast<const uint16_t*>(data);
        // Copied at once, since the caller's array need not outlive the call. The count is in
        // elements, not bytes.
        index[id].indices.assign(first, first + count);
        return done;
    }

    Capture()
    {
        // Statics outlive the instance, so entries from an earlier test have to be dropped.
        vertex.clear();
        index.clear();
        // Saved before the table is changed; the other way round the hooks would call themselves
        // without end.
        vertex_original = ::GenVertexBuffer;
        index_original = ::GenIndexBuffer;
        ::GenVertexBuffer = &Vertex;
        ::GenIndexBuffer = &Index;
    }
    ~Capture()
    {
        ::GenVertexBuffer = vertex_original;
        ::GenIndexBuffer = index_original;
    }
};

using Attribs = std::vector<std::tuple<std::string, int32_t, uint32_t>>;

// Includes the format, so a two-float and a three-float position at the same offset compare as
// different.
Attribs Describe(const NGL_vertex_descriptor& layout)
{
    Attribs attribs;
    for (const NGL_vertex_attrib& attrib : layout.m_attribs)
        attribs.emplace_back(attrib.m_semantic, attrib.m_format, attrib.m_offset);
    return attribs;
}

class ShapesTest : public testing::RecordingTest
{
protected:
    void SetUp() override
    {
        // The base has to set up the table before it can be hooked, and the hooks have to be in
        // place before Init makes its buffers.
        RecordingTest::SetUp();
        capture = std::make_unique<Capture>();
        shapes.Init();
    }
    void TearDown() override
    {
        // Puts the table entries back before the base takes down the back end they belong to.
        capture.reset();
        RecordingTest::TearDown();
    }

    // An unknown id makes the map insert an empty entry, so a missing upload shows as a count of
    // zero in the checks and not as an exception.
    const Uploaded& Vertices(const ShapeBuffers& shape) { return Capture::vertex[shape.vertex_buffer]; }
    const std::vector<uint16_t>& Indices(const ShapeBuffers& shape) { return Capture::index[shape.index_buffer].indices; }

    // Held by pointer so that its construction can wait until the base has been set up.
    std::unique_ptr<Capture> capture;
    Shapes shapes;
};

// Uses no fixture, so constructing the shapes must not need a graphics back end; buffers come with
// Init.
TEST(ShapesConstructionTest, StartsWithEveryIdZero)
{
    Shapes shapes;
    for (const ShapeBuffers* shape : {&shapes.quad, &shapes.sphere, &shapes.cone, &shapes.cube, &shapes.cylinder, &shapes.line}) {
        EXPECT_EQ(shape->vertex_buffer, 0u);
        EXPECT_EQ(shape->index_buffer, 0u);
    }
}

TEST_F(ShapesTest, EveryShapeGetsItsOwnBuffers)
{
    EXPECT_EQ(CountOf(ngl::Slot::GenVertexBuffer), 6u);
    EXPECT_EQ(CountOf(ngl::Slot::GenIndexBuffer), 6u);
    // Ids are handed out from 0 in order of creation, so this list also fixes the order in which
    // Init makes the shapes.
    const ShapeBuffers* all[] = {&shapes.quad, &shapes.sphere, &shapes.cone, &shapes.cube, &shapes.cylinder, &shapes.line};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i]->vertex_buffer, i) << i;
        EXPECT_EQ(all[i]->index_buffer, i) << i;
    }
}

// Expected counts come from running the generators again with the arguments Init is expected to
// use, so a changed subdivision in Init fails here.
TEST_F(ShapesTest, LayoutsAndCountsMatchTheShapeTable)
{
    const Attribs position = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}};
    std::vector<QXC::Vector3> p;
    std::vector<QXC::Vector2> t;
    std::vector<uint16_t> sphere, cone, cylinder;
    // A 30 by 15 sphere has 31 * 16 = 496 vertices, one more than the divisions in each direction.
    ASSERT_TRUE(QXC::CreateSphere(p, t, sphere, 30, 15));
    const uint32_t sphere_vertices = static_cast<uint32_t>(p.size());
    // Emptied between generators, so that the size counts the vertices of one shape alone.
    p.clear(), t.clear();
    ASSERT_TRUE(QXC::CreateCone(p, t, cone, 15, 1));
    const uint32_t cone_vertices = static_cast<uint32_t>(p.size());
    p.clear(), t.clear();
    ASSERT_TRUE(QXC::CreateCylinder(p, t, cylinder, 15, 2, nullptr));
    const uint32_t cylinder_vertices = static_cast<uint32_t>(p.size());

    struct Case
    {
        const char* name;
        const ShapeBuffers& shape;
        uint32_t stride;
        Attribs attribs;
        uint32_t vertices;
        size_t indices;
    };
    // The quad declares a two-float position yet its texture coordinates start at byte 12, because
    // three position floats are stored and the shader reads two. The sphere's stride is 12 + 8 +
    // 12 + 12 = 44.
    const Case cases[] = {
        {"quad", shapes.quad, 20,
         {{"in_position", NGL_R32_G32_FLOAT, 0}, {"in_texcoord0_", NGL_R32_G32_FLOAT, 12}}, 4, 6},
        {"sphere", shapes.sphere, 44,
         {{"in_position", NGL_R32_G32_B32_FLOAT, 0}, {"in_texcoord0_", NGL_R32_G32_FLOAT, 12},
          {"in_normal", NGL_R32_G32_B32_FLOAT, 20}, {"in_tangent", NGL_R32_G32_B32_FLOAT, 32}},
         31 * 16, sphere.size()},
        {"cone", shapes.cone, 12, position, cone_vertices, cone.size()},
        {"cube", shapes.cube, 20,
         {{"in_position", NGL_R32_G32_B32_FLOAT, 0}, {"in_texcoord0_", NGL_R32_G32_FLOAT, 12}}, 24, 36},
        {"cylinder", shapes.cylinder, 12, position, cylinder_vertices, cylinder.size()},
        {"line", shapes.line, 12, position, 2, 2},
    };
    EXPECT_EQ(sphere_vertices, 31u * 16u);
    for (const Case& c : cases) {
        const Uploaded& uploaded = Vertices(c.shape);
        EXPECT_EQ(uploaded.layout.m_stride, c.stride) << c.name;
        EXPECT_EQ(Describe(uploaded.layout), c.attribs) << c.name;
        EXPECT_EQ(uploaded.vertex_count, c.vertices) << c.name;
        EXPECT_EQ(Indices(c.shape).size(), c.indices) << c.name;
        // Ties the declared layout to the real data: the sphere must hold 44 * 496 = 21824 bytes.
        EXPECT_EQ(Floats(c.shape.vertex_buffer).size() * sizeof(float), size_t{c.stride} * c.vertices) << c.name;
    }
    EXPECT_EQ(Indices(shapes.sphere), sphere);
    EXPECT_EQ(Indices(shapes.cone), cone);
    EXPECT_EQ(Indices(shapes.cylinder), cylinder);
}

// Each vertex is x, y, z, u, v, with u = (x + 1) / 2 and v = (y + 1) / 2, so corner (1, -1) has
// (1, 0). The two triangles share the diagonal from 0 to 2 and both run counter-clockwise.
TEST_F(ShapesTest, QuadCoversTheScreenWithMatchingTextureCoordinates)
{
    EXPECT_EQ(Floats(shapes.quad.vertex_buffer),
              (std::vector<float>{-1, -1, 0, 0, 0, 1, -1, 0, 1, 0, 1, 1, 0, 1, 1, -1, 1, 0, 0, 1}));
    EXPECT_EQ(Indices(shapes.quad), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(ShapesTest, LineRunsAlongX)
{
    EXPECT_EQ(Floats(shapes.line.vertex_buffer), (std::vector<float>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(Indices(shapes.line), (std::vector<uint16_t>{0, 1}));
}

TEST_F(ShapesTest, CubeFacesShareOneWindingAndCoverEverySide)
{
    const std::vector<float> v = Floats(shapes.cube.vertex_buffer);
    const std::vector<uint16_t>& indices = Indices(shapes.cube);
    ASSERT_EQ(indices.size(), 36u);
    // A cube vertex is five floats, position then texture coordinates, so vertex 4 starts at float
    // 20.
    auto at = [&](uint16_t i) { return QXC::Vector3(v[i * 5], v[i * 5 + 1], v[i * 5 + 2]); };
    std::map<std::tuple<int, int, int>, int> normals;
    for (uint16_t f = 0; f < 6; ++f) {
        // Faces share no vertices; each owns four in a row. Face 1 starts at 4 and must use the
        // indices 4, 6, 5, 4, 7, 6.
        const uint16_t b = static_cast<uint16_t>(4 * f);
        const std::vector<uint16_t> face(indices.begin() + 6 * f, indices.begin() + 6 * f + 6);
        EXPECT_EQ(face, (std::vector<uint16_t>{b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)}));
        QXC::Vector3 centre;
        for (uint16_t k = 0; k < 4; ++k) {
            const QXC::Vector3 p = at(b + k);
            for (float c : {p.x, p.y, p.z})
                EXPECT_EQ(std::fabs(c), 1.0f);
            for (float c : {v[(b + k) * 5 + 3], v[(b + k) * 5 + 4]})
                EXPECT_TRUE(c == 0.0f || c == 1.0f);
            // The mean of the four corners is the outward unit axis of the face: corners (1, ±1,
            // ±1) give (1, 0, 0). Quarters of ±1 are exact in a float, so the cast to int below
            // loses nothing.
            centre += p * 0.25f;
        }
        ++normals[{int(centre.x), int(centre.y), int(centre.z)}];
        // Both triangles are counter-clockwise seen from outside.
        for (int t = 0; t < 2; ++t) {
            const QXC::Vector3 a = at(face[3 * t]), p1 = at(face[3 * t + 1]), p2 = at(face[3 * t + 2]);
            // The cross product of the edges points to the side from which the triangle runs
            // counter-clockwise. Here it has length 4, so the product with the outward axis is 4
            // for the right winding and -4 for the wrong one.
            EXPECT_GT((p1 - a).cross(p2 - a).dot(centre), 0.0f) << "face " << f << " triangle " << t;
        }
    }
    // Six faces with six different axes mean that no side is doubled or missing.
    EXPECT_EQ(normals.size(), 6u);
}

TEST_F(ShapesTest, SphereNormalsAreUnitPositionsWithTangentsAcrossThem)
{
    const std::vector<float> v = Floats(shapes.sphere.vertex_buffer);
    ASSERT_EQ(v.size(), 31u * 16u * 11u);
    int tangents = 0;
    // Eleven floats a vertex: position at 0, texture coordinates at 3, normal at 5 and tangent at
    // 8.
    for (size_t i = 0; i < v.size(); i += 11) {
        const QXC::Vector3 p(v[i], v[i + 1], v[i + 2]);
        const QXC::Vector3 n(v[i + 5], v[i + 6], v[i + 7]);
        const QXC::Vector3 t(v[i + 8], v[i + 9], v[i + 10]);
        EXPECT_NEAR(p.length(), 1.0f, 1e-5f);
        EXPECT_NEAR((n - p).length(), 0.0f, 1e-5f);
        // Vertices with a tangent near zero length are left out, as a right angle to such a vector
        // would prove nothing.
        if (t.length() > 0.5f) {
            ++tangents;
            EXPECT_NEAR(t.dot(n), 0.0f, 1e-3f);
        }
    }
    // Every vertex off the poles has a usable tangent.
    EXPECT_GE(tangents, 31 * 14);
}

TEST_F(ShapesTest, ConeAndCylinderSpanTheirUnitExtents)
{
    struct Extent
    {
        // Start values lie far outside the shapes, so the first vertex replaces both z limits.
        float min_z = 1e9f, max_z = -1e9f, max_radius = 0.0f;
    };
    auto extent = [&](uint32_t buffer) {
        const std::vector<float> v = Floats(buffer);
        Extent e;
        // Steps by three floats, which fits just the shapes that store positions alone, as the
        // cone and cylinder do.
        for (size_t i = 0; i < v.size(); i += 3) {
            e.min_z = std::min(e.min_z, v[i + 2]);
            e.max_z = std::max(e.max_z, v[i + 2]);
            // The radius is measured from the z axis, along which both shapes are built.
            e.max_radius = std::max(e.max_radius, std::hypot(v[i], v[i + 1]));
        }
        return e;
    };
    const Extent cone = extent(shapes.cone.vertex_buffer);
    // The cone starts at the origin and reaches z = 1, whereas the cylinder is centred and runs
    // from -1 to 1, so code that places them has to scale and shift them differently.
    EXPECT_NEAR(cone.min_z, 0.0f, 1e-6f);
    EXPECT_NEAR(cone.max_z, 1.0f, 1e-6f);
    EXPECT_NEAR(cone.max_radius, 1.0f, 1e-5f);
    const Extent cylinder = extent(shapes.cylinder.vertex_buffer);
    EXPECT_NEAR(cylinder.min_z, -1.0f, 1e-6f);
    EXPECT_NEAR(cylinder.max_z, 1.0f, 1e-6f);
    EXPECT_NEAR(cylinder.max_radius, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace VTRL

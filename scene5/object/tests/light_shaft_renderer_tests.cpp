// The light-shaft renderer over the recording back end: the Bayer offset and text per viewport
// height and origin, the four shaders, the cap's index buffer, and the cap and box draws for
// near planes that miss, clip a corner of and halve the shaft box, and during the warm-up.
#include "scene5/light_shaft_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_table.h"
#include "ngl/testing/recording_backend.h"
#include "qxc/camera.h"
#include "qxc/testing/recording_os.h"
#include "scene5/light.h"
#include "scene5/shader_factory.h"
#include "scene5/shapes.h"

namespace VTRL::testing {
namespace {

// A draw as the renderer made it.
struct ShaftDraw
{
    uint32_t shader = 0;
    uint32_t vertex_buffer_count = 0;
    // Stays 0 for a draw without vertex buffers, such as the cap, whose vertices come from the
    // "vertex_array" uniform.
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    NGL_cull_mode cull = NGL_CULL_NONE;
    // "vertex_array" up to and with its terminator; empty when the slot was null.
    std::vector<QXC::Vector4> vertices;
    // A null "model" slot leaves the default matrix here, so the cap's comparison with Matrix4x4()
    // accepts an unset slot as well as a default one.
    QXC::Matrix4x4 model;
};

std::vector<ShaftDraw>& Draws()
{
    // Static because the hook below is a plain function in the ngl table and has no fixture to
    // write to. The contents outlive a test, so Start and RenderWithNearPlane clear them.
    static std::vector<ShaftDraw> draws;
    return draws;
}

std::vector<uint32_t>& Indices()
{
    static std::vector<uint32_t> indices;
    return indices;
}

// The table entries that the hooks replaced and forward to. Null means that no hook is installed,
// which TearDown relies on.
NGL_Draw_fn g_next_draw = nullptr;
NGL_GenIndexBuffer_fn g_next_gen_index_buffer = nullptr;

void CapturingDraw(uint32_t job, NGL_primitive primitive, uint32_t shader_code, uint32_t vertex_buffer_count,
                   const uint32_t* vertex_buffers, uint32_t index_buffer, NGL_cull_mode cull,
                   const void** uniform_values)
{
    ShaftDraw draw;
    draw.shader = shader_code;
    draw.vertex_buffer_count = vertex_buffer_count;
    draw.vertex_buffer = vertex_buffer_count > 0 ? vertex_buffers[0] : 0;
    draw.index_buffer = index_buffer;
    draw.cull = cull;
    EXPECT_EQ(primitive, NGL_TRIANGLES);
    // The uniforms are copied during the call, because the pointers belong to the renderer and may
    // not outlast its Render.
    if (const auto* array = static_cast<const float*>(uniform_values[FindUniformSlot("vertex_array")])) {
        // The copy ends with the first vertex whose w is 0, which is kept as the terminator, and
        // kMaxVertices bounds the read if there is none. A cap of four triangles gives 13 entries.
        for (uint32_t k = 0; k < LightShaftRenderer::kMaxVertices; ++k) {
            const QXC::Vector4 v(array[k * 4], array[k * 4 + 1], array[k * 4 + 2], array[k * 4 + 3]);
            draw.vertices.push_back(v);
            if (v.w == 0.0f)
                break;
        }
    }
    if (const auto* model = static_cast<const QXC::Matrix4x4*>(uniform_values[FindUniformSlot("model")]))
        draw.model = *model;
    Draws().push_back(draw);
    // Passed on unchanged, so the recording back end still sees the draw.
    g_next_draw(job, primitive, shader_code, vertex_buffer_count, vertex_buffers, index_buffer, cull, uniform_values);
}

bool CapturingGenIndexBuffer(uint32_t& buffer, NGL_format format, uint32_t index_count, const void* data)
{
    EXPECT_EQ(format, NGL_R32_UINT);
    const auto* indices = static_cast<const uint32_t*>(data);
    // Replaces the earlier contents, so the list holds the index buffer created last.
    Indices().assign(indices, indices + index_count);
    return g_next_gen_index_buffer(buffer, format, index_count, data);
}

std::string Sixteenths(const std::vector<int>& numerators)
{
    std::string text;
    for (int n : numerators) {
        char number[32];
        // Ten decimals match the renderer's text, which is compared as a string. Sixteenths need
        // four decimals at most, so nothing is rounded: 10 becomes "0.6250000000".
        std::snprintf(number, sizeof number, "%.10f", n / 16.0);
        text += (text.empty() ? "" : ", ") + std::string(number);
    }
    return text;
}

class LightShaftTest : public ::testing::Test
{
protected:
    // Called by the tests themselves instead of a SetUp, because the origin has to be in the back
    // end's settings before the context is created.
    void Start(int32_t origin)
    {
        os = QXC::Testing::RecordingOS::Install();
        ngl::testing::RecordingSettings settings;
        settings.integers[NGL_ORIGIN] = origin;
        backend = std::make_unique<ngl::testing::RecordingBackend>(settings);
        NGL_context_descriptor context;
        context.m_api = NGL_OPENGL;
        ASSERT_TRUE(::CreateContext(context));
        ShaderFactory::CreateInstance();
        // The hooks go in after CreateContext, so the saved entries are the ones in force with the
        // context, and before a renderer's Init, whose index buffer has to be captured.
        g_next_draw = ::Draw;
        ::Draw = CapturingDraw;
        g_next_gen_index_buffer = ::GenIndexBuffer;
        ::GenIndexBuffer = CapturingGenIndexBuffer;
        Draws().clear();
        Indices().clear();
        // Two different numbers, so a box draw that swapped the vertex and index buffer would fail
        // the comparison.
        shapes.cube = {7, 8};
        light.volume_matrix = QXC::Matrix4x4();
    }

    void TearDown() override
    {
        // Start may have stopped before the hooks were in, and the Bayer test calls TearDown
        // itself before the framework does. Clearing the pointers below keeps a second call from
        // touching the table.
        if (g_next_draw)
            ::Draw = g_next_draw;
        if (g_next_gen_index_buffer)
            ::GenIndexBuffer = g_next_gen_index_buffer;
        g_next_draw = nullptr;
        g_next_gen_index_buffer = nullptr;
        ShaderFactory::DestroyInstance();
        ::DestroyContext();
        backend.reset();
        QXC::OS::Release(&QXC::g_os);
    }

    // One Render with the near plane (inside where n · p + d >= 0) and kNear.
    static constexpr float kNear = 0.125f;
    void RenderWithNearPlane(LightShaftRenderer& renderer, const QXC::Vector4& plane)
    {
        QXC::Camera camera;
        camera.nearZ = kNear;
        // The plane is written straight into the camera without an Update, so a case can pick a
        // near plane that no projection has to match.
        camera.planes[5] = plane;
        UniformValues values;
        // Slots that Render leaves alone then read as null in CapturingDraw, which is how an
        // absent vertex array or model is told from a filled one.
        values.fill(nullptr);
        Draws().clear();
        renderer.Render(3, camera, shapes, light, values);
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::unique_ptr<ngl::testing::RecordingBackend> backend;
    Shapes shapes;
    Light light{nullptr, "sun", nullptr, nullptr};
};

TEST_F(LightShaftTest, BayerOffsetAndTextFollowTheHeightAndTheOrigin)
{
    // In sixteenths, as rows of four: 0 8 2 10, 12 4 14 6, 3 11 1 9, 15 7 13 5. The first row
    // mirrored is 10 2 8 0, as in variant 0; rotated left once it is 2 8 0 10, as in variant 1.
    const std::string listed =
        "0.0000000000, 0.5000000000, 0.1250000000, 0.6250000000, 0.7500000000, 0.2500000000, 0.8750000000, "
        "0.3750000000, 0.1875000000, 0.6875000000, 0.0625000000, 0.5625000000, 0.9375000000, 0.4375000000, "
        "0.8125000000, 0.3125000000";
    // The flipped variants: columns mirrored, then rotated left by the variant number.
    const std::string variants[4] = {
        Sixteenths({10, 2, 8, 0, 6, 14, 4, 12, 9, 1, 11, 3, 5, 13, 7, 15}),
        Sixteenths({2, 8, 0, 10, 14, 4, 12, 6, 1, 11, 3, 9, 13, 7, 15, 5}),
        Sixteenths({8, 0, 10, 2, 4, 12, 6, 14, 11, 3, 9, 1, 7, 15, 5, 13}),
        "0.0000000000, 0.6250000000, 0.1250000000, 0.5000000000, 0.7500000000, 0.3750000000, 0.8750000000, "
        "0.2500000000, 0.1875000000, 0.5625000000, 0.0625000000, 0.6875000000, 0.9375000000, 0.3125000000, "
        "0.8125000000, 0.4375000000",
    };
    // Half of these heights is 540 to 543, which covers the four remainders modulo 4. The offset
    // is 16 times what is missing to the next multiple of 4: 541 lacks 3, giving 48, and 543 lacks
    // 1, giving 16.
    const struct
    {
        int32_t height;
        int32_t offset;
    } kHeights[] = {{1080, 0}, {1082, 48}, {1084, 32}, {1086, 16}};
    for (int32_t origin : {NGL_ORIGIN_LOWER_LEFT, NGL_ORIGIN_UPPER_LEFT, NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP}) {
        Start(origin);
        for (const auto& row : kHeights) {
            SCOPED_TRACE("origin " + std::to_string(origin) + ", height " + std::to_string(row.height));
            LightShaftRenderer renderer;
            ASSERT_TRUE(renderer.Init(1920, row.height));
            EXPECT_EQ(renderer.GetBayerOffset(), row.offset);
            // The offset follows the height under each origin, but the text changes only with the
            // flipped one, where offset / 16 is the variant: 48 picks variant 3.
            EXPECT_EQ(renderer.GetBayerText(),
                      origin == NGL_ORIGIN_UPPER_LEFT_AND_NDC_FLIP ? variants[row.offset / 16] : listed);
        }
        // The next origin needs a new back end and context, so the fixture is taken down here
        // between rounds.
        TearDown();
    }
}

TEST_F(LightShaftTest, InitRegistersFourShadersAndAReversedIndexBuffer)
{
    Start(NGL_ORIGIN_LOWER_LEFT);
    LightShaftRenderer renderer;
    ASSERT_TRUE(renderer.Init(320, 180));
    const ShaderFactory& factory = *ShaderFactory::GetInstance();
    const struct
    {
        const char* name;
        uint32_t code;
        const char* vertex;
        bool box;
        bool max_vertices;
    } kShaders[] = {
        {"slice", renderer.GetSliceShader(), "slice.vert", false, true},
        {"slice with box", renderer.GetSliceBoxShader(), "slice.vert", true, true},
        {"cone", renderer.GetConeShader(), "cone.vert", false, false},
        {"box", renderer.GetBoxShader(), "box.vert", true, false},
    };
    std::vector<uint32_t> codes;
    for (const auto& shader : kShaders) {
        SCOPED_TRACE(shader.name);
        const auto found = factory.Descriptors().find(shader.code);
        ASSERT_NE(found, factory.Descriptors().end());
        const ShaderDescriptor& descriptor = found->second;
        EXPECT_EQ(descriptor.StageFile(NGL_VERTEX_SHADER), shader.vertex);
        EXPECT_EQ(descriptor.StageFile(NGL_FRAGMENT_SHADER), "lightshaft.frag");
        const auto& defines = descriptor.Defines();
        ASSERT_EQ(defines.count("BAYER_ARRAY"), 1u);
        EXPECT_EQ(defines.at("BAYER_ARRAY"), renderer.GetBayerText());
        EXPECT_EQ(defines.count("IS_BOX"), shader.box ? 1u : 0u);
        // An absent define is compared as an empty string, so the cone and box shaders fail here
        // if they carry the vertex limit.
        EXPECT_EQ(defines.count("LIGHTSHAFT_MAX_VERTICES") ? defines.at("LIGHTSHAFT_MAX_VERTICES") : "",
                  shader.max_vertices ? "240" : "");
        codes.push_back(shader.code);
    }
    // std::unique finds neighbouring duplicates only, hence the sort; it returns the end when the
    // four codes differ.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::unique(codes.begin(), codes.end()), codes.end()) << "the four shaders share a code";

    ASSERT_EQ(Indices().size(), 240u);
    // The second and third index of a triangle are swapped, which reverses its winding: triangle 1
    // reads vertices 3, 5, 4. The 240 indices make 80 such triangles.
    for (uint32_t t = 0; t < 80; ++t) {
        EXPECT_EQ(Indices()[3 * t], 3 * t);
        EXPECT_EQ(Indices()[3 * t + 1], 3 * t + 2);
        EXPECT_EQ(Indices()[3 * t + 2], 3 * t + 1);
    }
}

TEST_F(LightShaftTest, NearPlaneCasesGiveTheirCapAndAlwaysTheBox)
{
    Start(NGL_ORIGIN_LOWER_LEFT);
    LightShaftRenderer renderer;
    ASSERT_TRUE(renderer.Init(320, 180));
    // Gives the diagonal planes unit normals, so that n · p + d is a true distance and can be
    // compared with the inset.
    const float third = 1.0f / std::sqrt(3.0f);
    const struct
    {
        const char* name;
        QXC::Vector4 plane;
        size_t cap_vertices;  // with the terminator; 0 = no cap draw
    } kCases[] = {
        {"camera in front of the whole box", {0.0f, 0.0f, 1.0f, 5.0f}, 0},
        {"near plane cutting one corner", {-third, -third, -third, 1.5f}, 3 * 3 + 1},
        {"near plane through the middle, square", {0.0f, 0.0f, 1.0f, 0.0f}, 4 * 3 + 1},
        {"near plane through the middle, hexagon", {third, third, third, 0.0f}, 6 * 3 + 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RenderWithNearPlane(renderer, c.plane);
        ASSERT_EQ(Draws().size(), c.cap_vertices ? 2u : 1u);
        // The cap, when there is one, is drawn before the box, so the box is the last draw in
        // either case.
        const ShaftDraw& box = Draws().back();
        EXPECT_EQ(box.shader, renderer.GetBoxShader());
        EXPECT_EQ(box.vertex_buffer_count, 1u);
        EXPECT_EQ(box.vertex_buffer, shapes.cube.vertex_buffer);
        EXPECT_EQ(box.index_buffer, shapes.cube.index_buffer);
        EXPECT_EQ(box.cull, NGL_CULL_BACK);
        EXPECT_EQ(box.model, light.volume_matrix);
        if (!c.cap_vertices)
            continue;
        const ShaftDraw& cap = Draws().front();
        EXPECT_EQ(cap.shader, renderer.GetSliceBoxShader());
        EXPECT_EQ(cap.vertex_buffer_count, 0u);
        EXPECT_EQ(cap.index_buffer, renderer.GetIndexBuffer());
        EXPECT_EQ(cap.cull, NGL_CULL_BACK);
        EXPECT_EQ(cap.model, QXC::Matrix4x4());
        ASSERT_EQ(cap.vertices.size(), c.cap_vertices);
        // A plane cuts a box in six points at most, which makes six triangles.
        EXPECT_LE(cap.vertices.size(), 18u + 1u);
        const QXC::Vector4& terminator = cap.vertices.back();
        EXPECT_EQ(terminator.x, 0.0f);
        EXPECT_EQ(terminator.y, 0.0f);
        EXPECT_EQ(terminator.z, 0.0f);
        EXPECT_EQ(terminator.w, 0.0f);
        // Every vertex lies in the plane moved inside by the cap's inset, and every fan triangle
        // turns the same way about its normal: the points are in one angle order around the
        // centroid.
        const QXC::Vector3 n(c.plane.x, c.plane.y, c.plane.z);
        const float inset = LightShaftRenderer::kCapInsetNearDistances * kNear;
        float first_turn = 0.0f;
        // The bound leaves out the terminator: with 13 entries t takes 0, 3, 6 and 9.
        for (size_t t = 0; t + 1 < cap.vertices.size(); t += 3) {
            const QXC::Vector4* v = &cap.vertices[t];
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(v[k].w, 1.0f);
                EXPECT_NEAR(n.x * v[k].x + n.y * v[k].y + n.z * v[k].z + c.plane.w, inset, 1e-5f);
            }
            const QXC::Vector3 a(v[1].x - v[0].x, v[1].y - v[0].y, v[1].z - v[0].z);
            const QXC::Vector3 b(v[2].x - v[0].x, v[2].y - v[0].y, v[2].z - v[0].z);
            // The normal's dot product with a x b, twice the triangle's signed area. Its sign
            // tells the direction of the turn, and a value near 0 means that the points are in
            // line.
            const float turn = n.x * (a.y * b.z - a.z * b.y) + n.y * (a.z * b.x - a.x * b.z) +
                               n.z * (a.x * b.y - a.y * b.x);
            EXPECT_GT(std::fabs(turn), 1e-4f) << "degenerate triangle " << t / 3;
            if (t == 0)
                first_turn = turn;
            EXPECT_GT(turn * first_turn, 0.0f) << "triangle " << t / 3 << " turns the other way";
        }
    }
}

TEST_F(LightShaftTest, WarmUpDrawsTheCapWithTheDummyVertexOnly)
{
    Start(NGL_ORIGIN_LOWER_LEFT);
    LightShaftRenderer renderer;
    ASSERT_TRUE(renderer.Init(320, 180));
    renderer.SetWarmUp(true);
    // The first plane misses the box and would give no cap, the second would give one of 13
    // entries. Both must now give the same two entries, a dummy vertex and the terminator, so the
    // slice shader is drawn wherever the camera stands.
    for (const QXC::Vector4& plane : {QXC::Vector4(0.0f, 0.0f, 1.0f, 5.0f), QXC::Vector4(0.0f, 0.0f, 1.0f, 0.0f)}) {
        RenderWithNearPlane(renderer, plane);
        ASSERT_EQ(Draws().size(), 2u);
        EXPECT_EQ(Draws()[0].shader, renderer.GetSliceBoxShader());
        ASSERT_EQ(Draws()[0].vertices.size(), 2u);
        EXPECT_EQ(Draws()[0].vertices[0].w, 1.0f);
        EXPECT_EQ(Draws()[0].vertices[0].x + Draws()[0].vertices[0].y + Draws()[0].vertices[0].z, 0.0f);
        EXPECT_EQ(Draws()[0].vertices[1].w, 0.0f);
        EXPECT_EQ(Draws()[1].shader, renderer.GetBoxShader());
    }
    renderer.SetWarmUp(false);
    // With the flag off again, the plane that misses the box is back to the box draw alone.
    RenderWithNearPlane(renderer, QXC::Vector4(0.0f, 0.0f, 1.0f, 5.0f));
    EXPECT_EQ(Draws().size(), 1u);
}

TEST(LightShaftGeometry, ClipUsesTheShaftMatrixWithTheDivisionByW)
{
    // A box of half-size 2 around (10, 0, 0), given with w = 2 throughout.
    QXC::Matrix4x4 shaft;
    // Divided by w = 2, the diagonal gives half-size 2 and the 20 below gives centre 10, so the
    // box runs from x = 8 to 12. Without the division it would run from 16 to 24, and the plane x
    // = 10 would miss it.
    for (int i : {0, 5, 10})
        shaft.m[i] = 4.0f;
    shaft.m[12] = 20.0f;
    shaft.m[15] = 2.0f;
    // The plane x = 10 halves it: four points, all at x = 10.
    const std::vector<QXC::Vector4> points =
        LightShaftRenderer::ClipToNearPlane(shaft, QXC::Vector4(1.0f, 0.0f, 0.0f, -10.0f));
    ASSERT_EQ(points.size(), 4u);
    // The plane cuts the four edges that run along x, so the points are (10, ±2, ±2), and they
    // come back with w already divided out to 1.
    for (const QXC::Vector4& p : points) {
        EXPECT_NEAR(p.x, 10.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.y), 2.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(p.z), 2.0f, 1e-5f);
        EXPECT_EQ(p.w, 1.0f);
    }
    // Past its far side nothing is cut.
    EXPECT_TRUE(LightShaftRenderer::ClipToNearPlane(shaft, QXC::Vector4(1.0f, 0.0f, 0.0f, -7.0f)).empty());
}

}  // namespace
}  // namespace VTRL::testing

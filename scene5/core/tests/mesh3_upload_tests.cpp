// Geometry upload on the recording back end: layouts, interleaved bytes, the shadow buffer,
// failures with their messages, and what is released.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ngl/ngl_ids.h"
#include "recording_context.h"
#include "scene5/mesh3.h"

namespace VTRL {
namespace {

using Attribs = std::vector<std::pair<std::string, uint32_t>>;  // name and offset

// Keeps the attributes in layout order, so comparing two results checks order as well as offsets.
// Formats are left out and are checked separately on the full layout.
Attribs Describe(const NGL_vertex_descriptor& layout)
{
    Attribs attribs;
    for (const NGL_vertex_attrib& attrib : layout.m_attribs)
        attribs.emplace_back(attrib.m_semantic, attrib.m_offset);
    return attribs;
}

// A triangle with the attributes asked for; every value tells its vertex and attribute.
std::unique_ptr<Mesh3> Triangle(bool normals, bool texcoords, bool tangents, bool bones)
{
    auto mesh = std::make_unique<Mesh3>("meshes/triangle");
    for (int i = 0; i < 3; ++i) {
        const float v = static_cast<float>(i);
        // The tens tell the attribute component and the units the vertex: vertex 1 has position 1,
        // 11, 21 and normal 31, 41, 51. A value in the wrong place can thus be traced to its
        // source.
        mesh->positions.push_back({v, 10 + v, 20 + v});
        if (normals)
            mesh->normals.push_back({30 + v, 40 + v, 50 + v});
        if (texcoords)
            mesh->texCoords[0].push_back({60 + v, 70 + v});
        if (tangents)
            mesh->tangents.push_back({80 + v, 90 + v, 100 + v});
        if (bones) {
            // Joint indices are one flat byte array with four entries a vertex, unlike the
            // weights, which are one vector a vertex. The 255 would turn negative if the bytes
            // were ever read as signed.
            mesh->jointIndices.insert(mesh->jointIndices.end(), {uint8_t(i), 1, 2, 255});
            mesh->jointWeights.push_back({0.5f, 0.25f, 0.25f, 0.0f});
        }
        // Colours and texture set 1 are filled whatever the flags, so the tests can show that
        // UploadMesh leaves them out of its buffers.
        mesh->colors.push_back({7, 7, 7});
        mesh->texCoords[1].push_back({8, 8});
    }
    mesh->indexBuffers[0] = {0, 1, 2};
    // A second index level in another order, used to show that an upload of level 0 leaves it in
    // place.
    mesh->indexBuffers[1] = {0, 2, 1};
    return mesh;
}

// The stride field of a recorded GenVertexBuffer call.
uint32_t StrideOf(const ngl::testing::RecordedCall& call)
{
    // The label with its space is seven characters long, so the number starts at + 7 and stoul
    // stops at the first character that is not a digit. A text without the label gives 0, which
    // matches no expected stride.
    const size_t at = call.text.find("stride ");
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(call.text.substr(at + 7)));
}

class Mesh3UploadTest : public testing::RecordingTest
{
};

// Offsets follow a fixed attribute order, and each attribute starts where the selected one before
// it ends. With position, texture set 0 and normal that is 0, 12 and 20, for a stride of 32.
TEST_F(Mesh3UploadTest, LayoutsFollowTheAttributeTable)
{
    struct Case
    {
        const char* name;
        uint32_t selection;
        uint32_t stride;
        Attribs attribs;
    };
    // The mask 0x1ff has nine bits but gives ten attributes, because kBones adds both indices and
    // weights, four floats each. The stride is 12 + 4 * 8 + 3 * 12 + 2 * 16 = 112.
    const Case cases[] = {
        {"position only", Mesh3::kPosition, 12, {{"in_position", 0}}},
        {"position, normal, texture set 0", Mesh3::kPosition | Mesh3::kNormal | Mesh3::kTexCoord0, 32,
         {{"in_position", 0}, {"in_texcoord0_", 12}, {"in_normal", 20}}},
        {"shadow with texture set 0", Mesh3::kPosition | Mesh3::kTexCoord0, 20, {{"in_position", 0}, {"in_texcoord0_", 12}}},
        {"skinned position", Mesh3::kPosition | Mesh3::kBones, 44,
         {{"in_position", 0}, {"in_bone_index", 12}, {"in_bone_weight", 28}}},
        {"every attribute", 0x1ff, 112,
         {{"in_position", 0}, {"in_texcoord0_", 12}, {"in_texcoord1_", 20}, {"in_texcoord2_", 28},
          {"in_texcoord3_", 36}, {"in_normal", 44}, {"in_tangent", 56}, {"in_color", 68},
          {"in_bone_index", 80}, {"in_bone_weight", 96}}},
    };
    for (const Case& c : cases) {
        const NGL_vertex_descriptor layout = Mesh3::Layout(c.selection);
        EXPECT_EQ(layout.m_stride, c.stride) << c.name;
        EXPECT_EQ(Describe(layout), c.attribs) << c.name;
        EXPECT_FALSE(layout.m_unordered_access) << c.name;
    }
    // Attribute 0 is the position, 1 a texture set and 9 the bone weights, so three, two and four
    // component formats are each covered once.
    const NGL_vertex_descriptor layout = Mesh3::Layout(0x1ff);
    EXPECT_EQ(layout.m_attribs[0].m_format, NGL_R32_G32_B32_FLOAT);
    EXPECT_EQ(layout.m_attribs[1].m_format, NGL_R32_G32_FLOAT);
    EXPECT_EQ(layout.m_attribs[9].m_format, NGL_R32_G32_B32_A32_FLOAT);
}

// Flag 1 asks for a separate shadow buffer and flag 2 adds texture set 0 to it, with no effect
// unless flag 1 is set. Bones add 32 bytes to both buffers, since a shadow pass has to skin the
// mesh too: 12 + 32 = 44, or 52 with the texture set.
TEST_F(Mesh3UploadTest, StridesOfFullAndShadowBuffersByFlags)
{
    struct Case
    {
        const char* name;
        bool bones;
        uint32_t flags;
        uint32_t full_stride;
        uint32_t shadow_stride;  // 0: shares the full buffer
    };
    const Case cases[] = {
        {"flags 0 share the full buffer", false, 0, 32, 0},
        {"flags 1 give a position-only shadow buffer", false, 1, 32, 12},
        {"flags 3 keep texture set 0 for shadows", false, 3, 32, 20},
        {"flags 2 alone make no shadow buffer", false, 2, 32, 0},
        {"skinned, flags 0", true, 0, 64, 0},
        {"skinned, flags 1", true, 1, 64, 44},
        {"skinned, flags 3", true, 3, 64, 52},
    };
    for (const Case& c : cases) {
        // Calls are cleared for each case, so the counts and positions in the call list belong to
        // this mesh alone.
        backend->ClearCalls();
        auto mesh = Triangle(true, true, false, c.bones);
        ASSERT_TRUE(mesh->UploadMesh(c.flags)) << c.name;
        const auto buffers = CallsOf(ngl::Slot::GenVertexBuffer);
        ASSERT_EQ(buffers.size(), c.shadow_stride ? 2u : 1u) << c.name;
        EXPECT_EQ(StrideOf(buffers[0]), c.full_stride) << c.name;
        if (c.shadow_stride) {
            EXPECT_EQ(StrideOf(buffers[1]), c.shadow_stride) << c.name;
            EXPECT_NE(mesh->shadow_vertex_buffer, mesh->vertex_buffer) << c.name;
        } else {
            // Without its own buffer the shadow id is not left at zero; it repeats the id of the
            // full buffer.
            EXPECT_EQ(mesh->shadow_vertex_buffer, mesh->vertex_buffer) << c.name;
        }
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and any text after the prefix is ignored.
        EXPECT_EQ(CallsOf(ngl::Slot::GenIndexBuffer).at(0).text.rfind("GenIndexBuffer(0, 13, 3, data) = true", 0), 0u)
            << c.name;
    }
}

TEST_F(Mesh3UploadTest, InterleavesTheSelectedAttributesPerVertex)
{
    auto mesh = Triangle(true, true, true, true);
    ASSERT_TRUE(mesh->UploadMesh(Mesh3::kShadowBuffer));
    // Full: position, texture set 0, normal, tangent, bone indices as floats, weights; never
    // colours or texture set 1.
    const std::vector<float> full = Floats(mesh->vertex_buffer);
    // One full vertex is 3 + 2 + 3 + 3 + 4 + 4 = 19 floats, so vertex 1 occupies floats 19 to 37.
    ASSERT_EQ(full.size(), 3u * 19u);
    const std::vector<float> second = {1, 11, 21, 61, 71, 31, 41, 51, 81, 91, 101, 1, 1, 2, 255, 0.5f, 0.25f, 0.25f, 0};
    EXPECT_EQ(std::vector<float>(full.begin() + 19, full.begin() + 38), second);
    // Shadow: position and bones; no normal, tangent or texture set without flag 2.
    const std::vector<float> shadow = Floats(mesh->shadow_vertex_buffer);
    // One shadow vertex is 3 + 4 + 4 = 11 floats, so vertex 2 starts at float 22.
    ASSERT_EQ(shadow.size(), 3u * 11u);
    const std::vector<float> third = {2, 12, 22, 2, 1, 2, 255, 0.5f, 0.25f, 0.25f, 0};
    EXPECT_EQ(std::vector<float>(shadow.begin() + 22, shadow.end()), third);
}

// Calls the lower-level upload directly, with a selection that UploadMesh does not use. The id
// goes to the caller's variable and the mesh's own vertex_buffer stays untouched.
TEST_F(Mesh3UploadTest, UploadVertexBufferWritesExactlyTheSelection)
{
    auto mesh = Triangle(true, true, false, false);
    uint32_t id = 0;
    ASSERT_TRUE(mesh->UploadVertexBuffer(Mesh3::kPosition | Mesh3::kColor | Mesh3::kTexCoord1, id));
    const std::vector<float> bytes = Floats(id);
    ASSERT_EQ(bytes.size(), 3u * 8u);
    // The order comes from the attribute table and not from the order of the flags in the call:
    // position, then texture set 1, then colour, 3 + 2 + 3 = 8 floats.
    EXPECT_EQ(std::vector<float>(bytes.begin(), bytes.begin() + 8), (std::vector<float>{0, 10, 20, 8, 8, 7, 7, 7}));
    EXPECT_EQ(mesh->vertex_buffer, 0u);
}

// After a full success the source arrays are emptied, so anything that needs the geometry later
// has to take it from the buffers. Arrays that were not uploaded, such as the colours, go as well.
TEST_F(Mesh3UploadTest, SuccessReleasesTheCpuArraysButKeepsTheReducedLevel)
{
    auto mesh = Triangle(true, true, true, true);
    ASSERT_TRUE(mesh->UploadMesh(0));
    // The count has to be kept in its own fields, because the index array it came from is empty by
    // now.
    EXPECT_EQ(mesh->index_count, 3u);
    EXPECT_EQ(mesh->uploadedIndexCount, 3u);
    EXPECT_TRUE(mesh->indexBuffers[0].empty());
    EXPECT_TRUE(mesh->positions.empty());
    EXPECT_TRUE(mesh->normals.empty());
    EXPECT_TRUE(mesh->tangents.empty());
    EXPECT_TRUE(mesh->colors.empty());
    for (const auto& set : mesh->texCoords)
        EXPECT_TRUE(set.empty());
    EXPECT_TRUE(mesh->jointWeights.empty());
    // Level 1 was not uploaded, so its indices must survive.
    EXPECT_EQ(mesh->indexBuffers[1].size(), 3u);
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(Mesh3UploadTest, ShortArraysReadAsZerosPastTheirEnd)
{
    auto mesh = Triangle(true, false, false, false);
    // One normal is left for three positions. The array is not empty, so the attribute stays in
    // the layout, and the vertex count still comes from the positions.
    mesh->normals.resize(1);
    ASSERT_TRUE(mesh->UploadMesh(0));
    const std::vector<float> full = Floats(mesh->vertex_buffer);
    ASSERT_EQ(full.size(), 3u * 6u);
    // Six floats a vertex put vertex 2 at float 12: its position is complete and its missing
    // normal reads as zeros.
    EXPECT_EQ(std::vector<float>(full.begin() + 12, full.end()), (std::vector<float>{2, 12, 22, 0, 0, 0}));
}

// Fails the n-th GenVertexBuffer or GenIndexBuffer call (1-based) and passes the others on.
struct FailingSlots
{
    // Static because the table holds plain function pointers, which carry no object. Only one
    // instance may therefore be active at a time.
    static inline int vertex_call = 0, fail_vertex = 0, index_calls = 0;
    static inline bool fail_index = false;
    static inline NGL_GenVertexBuffer_fn vertex_original = nullptr;
    static inline NGL_GenIndexBuffer_fn index_original = nullptr;

    static bool Vertex(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t count, const void* data)
    {
        // The counter is raised before the comparison, so the first call is number 1 and a
        // fail_vertex of 0 lets every call through.
        if (++vertex_call == fail_vertex) {
            // The id is overwritten on refusal, so a caller that ignored the return value would be
            // left with an unusable id.
            id = NGL_REFUSED_ID;
            return false;
        }
        return vertex_original(id, layout, count, data);
    }
    // A refused index call leaves id as it was, unlike a refused vertex call. The flag refuses
    // every call, not a chosen one.
    static bool Index(uint32_t& id, NGL_format format, uint32_t count, const void* data)
    {
        ++index_calls;
        return fail_index ? false : index_original(id, format, count, data);
    }

    // The counters are reset because statics outlive the instance and the cases run one after
    // another. The originals have to be saved before the table is changed, or the hooks would
    // forward to themselves.
    FailingSlots(int vertex, bool index)
    {
        vertex_call = 0;
        index_calls = 0;
        fail_vertex = vertex;
        fail_index = index;
        vertex_original = ::GenVertexBuffer;
        index_original = ::GenIndexBuffer;
        ::GenVertexBuffer = &Vertex;
        ::GenIndexBuffer = &Index;
    }
    ~FailingSlots()
    {
        ::GenVertexBuffer = vertex_original;
        ::GenIndexBuffer = index_original;
    }
};

// UploadMesh works in the order vertex, shadow, index and stops at the first failure, which the
// buffer counts show: a failure at the index step comes after two vertex buffers were made.
// Missing positions log two lines, one from the inner upload and one from UploadMesh, while
// missing indices log just the inner one.
TEST_F(Mesh3UploadTest, FailuresAreLoggedWithTheNameAndKeepTheArrays)
{
    const std::string kNoPositions =
        "Error: Mesh3::UploadVertexBuffer() - Mesh without position vertex attributes is not yet supported: meshes/triangle";
    const std::string kVertex = "Error: Mesh3::UploadMesh() - Can not commit vertex buffer to NGL: meshes/triangle";
    const std::string kShadow = "Error: Mesh3::UploadMesh() - Can not commit shadow vertex buffer to NGL: meshes/triangle";
    const std::string kNoIndices = "Error: Mesh3::UploadIndexBuffer() - Mesh does not have indices: meshes/triangle";
    const std::string kIndex = "Error: Mesh3::UploadMesh() - Can not commit index buffer to : meshes/triangle";
    struct Case
    {
        const char* name;
        bool positions;
        bool indices;
        // Call 1 is the full buffer and call 2 the shadow buffer; 0 refuses neither.
        int fail_vertex_call;
        bool fail_index;
        std::vector<std::string> lines;
        size_t vertex_buffers_made;
    };
    const Case cases[] = {
        {"no positions", false, true, 0, false, {kNoPositions, kVertex}, 0},
        {"no indices", true, false, 0, false, {kNoIndices}, 2},
        {"full buffer refused", true, true, 1, false, {kVertex}, 0},
        {"shadow buffer refused", true, true, 2, false, {kShadow}, 1},
        {"index buffer refused", true, true, 0, true, {kIndex}, 2},
    };
    for (const Case& c : cases) {
        os->ClearLines();
        backend->ClearCalls();
        auto mesh = Triangle(true, true, false, false);
        if (!c.positions)
            mesh->positions.clear();
        if (!c.indices)
            mesh->indexBuffers[0].clear();
        // Declared after the mesh and so destroyed before it, which puts the real table entries
        // back before the mesh's destructor runs.
        FailingSlots failing(c.fail_vertex_call, c.fail_index);
        EXPECT_FALSE(mesh->UploadMesh(Mesh3::kShadowBuffer)) << c.name;
        EXPECT_EQ(os->Lines(), c.lines) << c.name;
        size_t made = 0;
        // A call refused by the hook does not reach the recording back end, so what is counted
        // here are the buffers that were really made.
        for (const auto& call : CallsOf(ngl::Slot::GenVertexBuffer))
            made += call.text.find("= true") != std::string::npos;
        EXPECT_EQ(made, c.vertex_buffers_made) << c.name;
        // The count stays zero on every failure path, even where vertex buffers exist, while the
        // checks below show that the source arrays are still there.
        EXPECT_EQ(mesh->index_count, 0u) << c.name;
        EXPECT_EQ(mesh->positions.size(), c.positions ? 3u : 0u) << c.name;
        EXPECT_EQ(mesh->normals.size(), 3u) << c.name;
        EXPECT_EQ(mesh->texCoords[0].size(), 3u) << c.name;
        EXPECT_EQ(mesh->indexBuffers[0].size(), c.indices ? 3u : 0u) << c.name;
    }
}

// The failure path has to test for a platform object before it logs; without that test this upload
// would call through a missing object.
TEST_F(Mesh3UploadTest, WithoutAnyPlatformObjectFailuresAreSilent)
{
    QXC::OS::Release(&QXC::g_os);
    auto mesh = Triangle(false, false, false, false);
    mesh->indexBuffers[0].clear();
    EXPECT_FALSE(mesh->UploadMesh(0));
    // Puts a live log back, as the fixture's os pointer would otherwise refer to the released one
    // during teardown.
    os = QXC::Testing::RecordingOS::Install();
}

// Runs without a graphics back end, so creating a mesh must not call the table. The factory
// returns a raw pointer of the base type which the caller owns; the cast proves that the object is
// the scene's own mesh class.
TEST(Mesh3FactoryTest, CreatesSceneGeometryWithoutBuffers)
{
    Mesh3Factory factory;
    std::unique_ptr<QXC::Mesh3> created(factory.Create("meshes/rock"));
    auto* mesh = dynamic_cast<Mesh3*>(created.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name, "meshes/rock");
    EXPECT_EQ(mesh->vertex_buffer, 0u);
    EXPECT_EQ(mesh->index_buffer, 0u);
    EXPECT_EQ(mesh->shadow_vertex_buffer, 0u);
    EXPECT_EQ(mesh->index_count, 0u);
}

}  // namespace
}  // namespace VTRL

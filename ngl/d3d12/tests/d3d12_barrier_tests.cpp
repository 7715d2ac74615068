/*
 * Checks which Direct3D 12 barriers the back end records, by comparing the reference device's
 * records and the log lines with exact expected lists. The fixture builds a few small resources in
 * known states, and its Run helper plays one Barrier call through a complete command buffer.
 * Barrier trusts the source state given by the caller, while AddTextureBarrier and
 * AddResourceBarrier start from the state tracked in the texture, and both ways are exercised.
 * Resource states carry over from one Run to the next inside a test, so the order of the
 * expectations matters.
 */
#include <climits>

#include "d3d12_barriers.h"
#include "d3d12_fixture.h"

using namespace D3D12_backend;

namespace {

constexpr UINT kAll = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
constexpr auto kTransition = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
constexpr auto kUav = D3D12_RESOURCE_BARRIER_TYPE_UAV;
constexpr auto kTarget = D3D12_RESOURCE_STATE_RENDER_TARGET;
constexpr auto kPixel = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
constexpr auto kCompute = D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
constexpr auto kUnordered = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;

// The parts of a recorded barrier that the tests compare. The defaulted equality lets whole
// vectors be matched in one expectation, which also fixes the order of the barriers.
struct Seen
{
    D3D12_RESOURCE_BARRIER_TYPE type;
    UINT64 resource;
    UINT subresource;
    D3D12_RESOURCE_STATES before, after;
    bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print readable values when a
// comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.type << ", " << s.resource << ", " << s.subresource << ", " << s.before << ", " << s.after << "}";
}

class D3D12BarrierTest : public D3D12ResourceTest
{
protected:
    void SetUp() override
    {
        D3D12ResourceTest::SetUp();
        NGL_texture_descriptor cube;
        cube.m_type = NGL_TEXTURE_CUBE;
        cube.m_format = NGL_R8_G8_B8_A8_UNORM;
        cube.m_width = cube.m_height = 8;
        cube.m_is_renderable = true;
        ASSERT_TRUE(GenTexture(m_cube, cube, nullptr));
        // Each descriptor is a copy of the one before with a few fields changed, so all three
        // textures are 8 by 8 with the same format. The cube and the plain texture start as color
        // attachments, the image in unordered access.
        NGL_texture_descriptor plain = cube;
        plain.m_type = NGL_TEXTURE_2D;
        ASSERT_TRUE(GenTexture(m_plain, plain, nullptr));
        NGL_texture_descriptor image = plain;
        image.m_is_renderable = false;
        image.m_unordered_access = true;
        ASSERT_TRUE(GenTexture(m_image, image, nullptr));
        NGL_vertex_descriptor storage;
        storage.m_stride = 16;
        storage.m_unordered_access = true;
        ASSERT_TRUE(GenVertexBuffer(m_buffer, storage, 8, nullptr));
        // Waits for the work of the setup and then drops its records and log lines, so that a test
        // sees just what it causes itself.
        Finish();
        m_inspect->ClearRecords();
        LoggedLines().clear();
    }

    // One command buffer holding one Barrier call, executed; the barriers it recorded.
    std::vector<Seen> Run(std::vector<NGL_texture_barrier> textures, std::vector<NGL_buffer_barrier> buffers = {})
    {
        // The command buffer is finished before the records are read, so each call leaves its
        // resources in the target states for the next one.
        BeginCommandBuffer(0);
        Barrier(0, textures, buffers);
        EndCommandBuffer(0);
        SubmitCommandBuffer(0);
        Finish();
        std::vector<Seen> seen;
        // A subresource has meaning for transitions alone; other barrier types are given 0 so that
        // the expected lists can name a fixed value.
        for (const d3dref::BarrierRecord& r : m_inspect->Barriers())
            seen.push_back({r.type, r.resource, r.type == kTransition ? r.subresource : 0, r.before, r.after});
        m_inspect->ClearRecords();
        return seen;
    }
    UINT64 Resource(uint32_t texture) { return IdOf(m_resources->Texture(texture)->m_resource.Get()); }
    UINT64 BufferResource() { return IdOf(m_resources->VertexBuffer(m_buffer)->m_resource.Get()); }
    static std::vector<NGL_texture_barrier> Faces(uint32_t texture, std::initializer_list<int32_t> faces, int32_t from, int32_t to)
    {
        // The fields are texture, level, layer, face, source state and target state. The
        // expectations below show how the states map: 0 is kTarget, 6 is kPixel, 8 is kCompute and
        // 9 is kUnordered.
        std::vector<NGL_texture_barrier> list;
        for (int32_t face : faces)
            list.push_back({static_cast<int32_t>(texture), 0, 0, face, from, to});
        return list;
    }

    // The texture ids must start at 0, which makes GenTexture create a new record instead of
    // rebuilding one.
    uint32_t m_cube = 0, m_plain = 0, m_image = 0, m_buffer = 0;
};

TEST_F(D3D12BarrierTest, TransitionsAreGroupedAndUnorderedAccessIsOrdered)
{
    const int32_t plain = static_cast<int32_t>(m_plain), image = static_cast<int32_t>(m_image);
    EXPECT_EQ(Run(Faces(m_cube, {0, 1, 2, 3, 4, 5}, 0, 6)), (std::vector<Seen>{{kTransition, Resource(m_cube), kAll, kTarget, kPixel}}))
        << "six faces moving together are one transition";
    EXPECT_EQ(Run({{plain, 0, 0, 0, 0, 6}}), (std::vector<Seen>{{kTransition, Resource(m_plain), 0, kTarget, kPixel}}))
        << "a count of one is never grouped";
    // Staying in unordered access needs no transition but still yields an unordered-access
    // barrier, which makes later accesses wait for earlier writes.
    EXPECT_EQ(Run({{image, 0, 0, 0, 9, 9}}), (std::vector<Seen>{{kUav, Resource(m_image), 0, {}, {}}}));
    EXPECT_EQ(Run({{image, 0, 0, 0, 9, 6}}), (std::vector<Seen>{{kTransition, Resource(m_image), 0, kUnordered, kPixel}}));
    // Entering unordered access gives the transition first and the ordering barrier after it,
    // whereas leaving it, one line up, gives the transition alone.
    EXPECT_EQ(Run({{image, 0, 0, 0, 6, 9}}),
              (std::vector<Seen>{{kTransition, Resource(m_image), 0, kPixel, kUnordered}, {kUav, Resource(m_image), 0, {}, {}}}));
    // The same state on both sides records nothing, unless that state is unordered access.
    EXPECT_EQ(Run({{plain, 0, 0, 0, 6, 6}}), std::vector<Seen>{});
    EXPECT_EQ(Run({}, {{static_cast<int32_t>(m_buffer), 9, 8}}), (std::vector<Seen>{{kTransition, BufferResource(), 0, kUnordered, kCompute}}));
    EXPECT_EQ(Run({}, {{static_cast<int32_t>(m_buffer), 8, 8}}), std::vector<Seen>{});
    EXPECT_EQ(Run({}, {{static_cast<int32_t>(m_buffer), 8, 9}}),
              (std::vector<Seen>{{kTransition, BufferResource(), 0, kCompute, kUnordered}, {kUav, BufferResource(), 0, {}, {}}}));
    EXPECT_EQ(Run({}), std::vector<Seen>{});

    // Half the faces: one transition each. Whole-texture transitions come first.
    std::vector<NGL_texture_barrier> mixed = Faces(m_cube, {4, 1, 2}, 6, 0);
    mixed.push_back({plain, 0, 0, 0, 6, 0});
    // Three of six faces are too few to group, so each keeps its own transition, in the order
    // given and not sorted by face.
    EXPECT_EQ(Run(mixed), (std::vector<Seen>{{kTransition, Resource(m_cube), 4, kPixel, kTarget},
                                             {kTransition, Resource(m_cube), 1, kPixel, kTarget},
                                             {kTransition, Resource(m_cube), 2, kPixel, kTarget},
                                             {kTransition, Resource(m_plain), 0, kPixel, kTarget}}));
    std::vector<NGL_texture_barrier> rest = Faces(m_cube, {0, 3, 5}, 6, 0);
    for (int32_t face = 0; face < 6; ++face)
        rest.push_back({plain, 0, 0, 0, 0, 6});  // six of one subresource: grouped as well
    // The grouped transition is recorded first although its entries were added last. Six entries
    // for a texture with one subresource show that grouping goes by the number of entries, not by
    // distinct subresources.
    EXPECT_EQ(Run(rest), (std::vector<Seen>{{kTransition, Resource(m_plain), kAll, kTarget, kPixel},
                                            {kTransition, Resource(m_cube), 0, kPixel, kTarget},
                                            {kTransition, Resource(m_cube), 3, kPixel, kTarget},
                                            {kTransition, Resource(m_cube), 5, kPixel, kTarget}}));
    // Faces 4, 1 and 2 came back with the first list and 0, 3 and 5 with the second, so the device
    // must now see all six as render targets.
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(m_inspect->TrackedState(m_resources->Texture(m_cube)->m_resource.Get(), face), kTarget);
    EXPECT_EQ(m_resources->Texture(m_cube)->m_state, kTarget) << "Barrier leaves the tracked state to the callers";
    EXPECT_TRUE(LoggedLines().empty());
}

TEST_F(D3D12BarrierTest, BarriersNamingNothingAreSkippedWithALogLine)
{
    const int32_t plain = static_cast<int32_t>(m_plain);
    // Of the four texture entries one is valid. The entry for level 2 names the same texture, and
    // had it been counted, the valid one could have been grouped into kAll instead of subresource
    // 0.
    const std::vector<Seen> seen = Run({{57, 0, 0, 0, 6, 0}, {0, 0, 0, 0, 0, 6}, {plain, 2, 0, 0, 0, 6}, {plain, 0, 0, 0, 0, 6}},
                                       {{9, 9, 8}, {-3, 9, 8}});
    EXPECT_EQ(seen, (std::vector<Seen>{{kTransition, Resource(m_plain), 0, kTarget, kPixel}}))
        << "a skipped entry does not count towards grouping";
    // The plain texture appears as 2 because it was the second one created. Texture entries are
    // reported before buffer entries, and texture 0 is passed over without a line.
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Barrier: texture 57 names no texture",
                                                       "DX12 - Barrier: texture 2 has no level 2, layer 0, face 0",
                                                       "DX12 - Barrier: buffer 9 names no buffer",
                                                       "DX12 - Barrier: buffer -3 names no buffer"}))
        << "texture 0, the back buffer, is moved by the command contexts alone";

    LoggedLines().clear();
    std::vector<NGL_texture_barrier> textures{{plain, 0, 0, 0, 6, 0}};
    std::vector<NGL_buffer_barrier> buffers;
    // No BeginCommandBuffer came before this call for command buffer 4, so one line about the
    // command buffer is expected, whatever the entries hold.
    Barrier(4, textures, buffers);
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{"DX12 - Barrier: the command buffer is not being recorded"});
}

TEST_F(D3D12BarrierTest, OwnTransitionsStartFromTheTrackedState)
{
    D3D12_texture* texture = m_resources->Texture(m_plain);
    D3D12_command_context& context = *m_backend->m_upload_context;
    context.Begin();
    AddTextureBarrier(context, texture, kTarget);  // already there: nothing
    // Moves one subresource and updates the tracked state, so the whole-texture barrier that
    // follows starts from the copy source state. That one is recorded with kAll even though the
    // texture has a single subresource.
    AddResourceBarrier(context, texture, 0, D3D12_RESOURCE_STATE_COPY_SOURCE);
    AddTextureBarrier(context, texture, kPixel);
    // A null texture is logged and skipped by both functions; the two lines are checked at the
    // end.
    AddResourceBarrier(context, nullptr, 0, kPixel);
    AddTextureBarrier(context, nullptr, kPixel);
    context.Retire(context.ExecuteNow());
    Finish();
    EXPECT_EQ(texture->m_state, kPixel);
    std::vector<Seen> seen;
    for (const d3dref::BarrierRecord& r : m_inspect->Barriers())
        seen.push_back({r.type, r.resource, r.subresource, r.before, r.after});
    EXPECT_EQ(seen, (std::vector<Seen>{{kTransition, Resource(m_plain), 0, kTarget, D3D12_RESOURCE_STATE_COPY_SOURCE},
                                       {kTransition, Resource(m_plain), kAll, D3D12_RESOURCE_STATE_COPY_SOURCE, kPixel}}));
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12: AddResourceBarrier: resource is nullptr!\n",
                                                       "DX12: AddTextureBarrier: texture is nullptr!\n"}));
}

// Frames as the harness drives them, with a tracker's barriers around the work a job would
// record, three command buffers in flight, read-backs and presents; the reference device checks
// every state on the way (its debug log must stay empty).
TEST_F(D3D12BarrierTest, AScriptedRunLeavesNoStateFaults)
{
    const int32_t plain = static_cast<int32_t>(m_plain), image = static_cast<int32_t>(m_image);
    const int32_t buffer = static_cast<int32_t>(m_buffer);
    const float red[4] = {1, 0, 0, 1};
    for (uint32_t frame = 0; frame < 9; ++frame) {
        // Frames 0, 3 and 6 share command buffer 0, so from frame 3 on each one is recorded again
        // after earlier use.
        const uint32_t cb = frame % 3;
        D3D12_command_context& context = m_backend->GetCommandContext(cb);
        BeginCommandBuffer(cb);
        std::vector<NGL_texture_barrier> before{{plain, 0, 0, 0, 6, 0}, {image, 0, 0, 0, 6, 9}};
        std::vector<NGL_buffer_barrier> buffers{{buffer, 8, 9}};
        if (frame == 0) {
            // In the first frame the resources are still in their creation states, so the usual
            // source states would be wrong. The plain texture is already a render target and needs
            // no entry; the image and the buffer stay in unordered access.
            before = {{image, 0, 0, 0, 9, 9}};
            buffers = {{buffer, 9, 9}};
        }
        Barrier(cb, before, buffers);
        context.List()->ClearRenderTargetView(m_backend->m_heaps->m_color_attachment_heap.GetCPUHandle(m_resources->Texture(m_plain)->m_rtv_indices[0]),
                                              red, 0, nullptr);
        AddResourceBarrier(context, &m_backend->m_system_buffers->CurrentBackBuffer(), 0, kTarget);
        context.List()->ClearRenderTargetView(
            m_backend->m_heaps->m_color_attachment_heap.GetCPUHandle(m_backend->m_system_buffers->CurrentRenderTargetIndex()), red, 0, nullptr);
        context.m_back_buffer_used = true;
        // Undoes the barriers at the start of the frame, so that every later frame can begin from
        // the same source states.
        std::vector<NGL_texture_barrier> after{{plain, 0, 0, 0, 0, 6}, {image, 0, 0, 0, 9, 6}};
        std::vector<NGL_buffer_barrier> read{{buffer, 9, 8}};
        Barrier(cb, after, read);
        EndCommandBuffer(cb);
        SubmitCommandBuffer(cb);
        if (frame == 4) {
            uint32_t width = 0, height = 0;
            std::vector<uint8_t> pixels;
            // The read-back falls between frames, with other command buffers in use around it. The
            // state passed must be the one the last barriers left, because GetTextureContent takes
            // it as the tracked state.
            ASSERT_TRUE(GetTextureContent(m_plain, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_SHADER_RESOURCE, &width, &height, &pixels));
            // The first byte is the red channel, cleared to 1.0, which an 8-bit normalized format
            // stores as 255.
            EXPECT_EQ(pixels[0], 255);
        }
        CustomAction(0, -1);
    }
    Finish();
    EXPECT_EQ(m_inspect->PendingWorkCount(), 0u);
    EXPECT_TRUE(LoggedLines().empty());
}

}  // namespace

/*
 * Creates vertex and index buffers through the fixture's Gen calls, then compares three views of
 * each result: the record kept in m_resources, the descriptors returned by View, and the bytes and
 * states read through m_inspect. The id passed to a Gen call is both input and output: 0 asks for
 * a new buffer, a nonzero known id rebuilds that buffer in place, and a refused id or count comes
 * back as 0xbadf00d. The later tests add byte-range views and the release of replaced resources,
 * which depends on whether a command buffer is open and on its fence.
 */
#include <climits>

#include "d3d12_fixture.h"

using namespace D3D12_backend;

namespace {

// The stride is taken as given and not worked out from the two attributes, so a test can choose
// the element size that suits its arithmetic: 20 in the round trip, 16 in the others. The storage
// flag is what makes a buffer get a UAV and an SRV.
NGL_vertex_descriptor Layout(uint32_t stride, bool storage)
{
    NGL_vertex_descriptor layout;
    layout.m_attribs = {{"in_position", NGL_R32_G32_B32_FLOAT, 0}, {"in_uv", NGL_R32_G32_FLOAT, 12}};
    layout.m_stride = stride;
    layout.m_unordered_access = storage;
    return layout;
}

TEST_F(D3D12ResourceTest, BufferDataRoundTripsIntoBuffersInTheirStates)
{
    // Rows must keep bytes equal to count times element size: 10 vertices of 20 bytes make 200, 9
    // indices make 18 at two bytes and 36 at four. The storage flag is read for vertex rows and
    // index_format for index rows.
    struct Case
    {
        const char* name;
        bool index;
        bool storage;
        NGL_format index_format;
        uint32_t count;
        size_t bytes;
        D3D12_RESOURCE_STATES state;
    };
    const Case table[] = {
        {"vertex buffer", false, false, NGL_NO_FORMAT, 10, 200, D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER},
        {"storage buffer", false, true, NGL_NO_FORMAT, 10, 200, D3D12_RESOURCE_STATE_UNORDERED_ACCESS},
        {"16-bit indices", true, false, NGL_R16_UINT, 9, 18, D3D12_RESOURCE_STATE_INDEX_BUFFER},
        {"32-bit indices", true, false, NGL_R32_UINT, 9, 36, D3D12_RESOURCE_STATE_INDEX_BUFFER},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = Pattern(c.bytes, 3);
        uint32_t id = 0;
        // Both record types convert to D3D12_resource, so the checks after the branch can run once
        // for either kind.
        const D3D12_resource* head = nullptr;
        if (c.index) {
            ASSERT_TRUE(GenIndexBuffer(id, c.index_format, c.count, data.data()));
            const D3D12_index_buffer& buffer = *m_resources->IndexBuffer(id);
            EXPECT_EQ(buffer.m_view.BufferLocation, buffer.m_resource->GetGPUVirtualAddress());
            EXPECT_EQ(buffer.m_view.SizeInBytes, c.bytes);
            EXPECT_EQ(buffer.m_view.Format, c.index_format == NGL_R16_UINT ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT);
            EXPECT_EQ(buffer.m_index_size * c.count, c.bytes);
            head = &buffer;
        } else {
            ASSERT_TRUE(GenVertexBuffer(id, Layout(20, c.storage), c.count, data.data()));
            const D3D12_vertex_buffer& buffer = *m_resources->VertexBuffer(id);
            EXPECT_EQ(buffer.m_view.BufferLocation, buffer.m_resource->GetGPUVirtualAddress());
            EXPECT_EQ(buffer.m_view.SizeInBytes, c.bytes);
            EXPECT_EQ(buffer.m_view.StrideInBytes, 20u);
            // The sum adds the stride and, for each attribute, its format value and its offset.
            // The first attribute's offset is 0, so 12 is the one offset that shows.
            EXPECT_EQ(buffer.m_layout_sum, 20u + NGL_R32_G32_B32_FLOAT + NGL_R32_G32_FLOAT + 12);
            EXPECT_EQ(buffer.m_resource->GetDesc().Flags,
                      c.storage ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS : D3D12_RESOURCE_FLAG_NONE);
            // Without storage the index must stay at kNoDescriptor; both sides are bools, so one
            // line covers both cases.
            EXPECT_EQ(buffer.m_uav_index != kNoDescriptor, c.storage);
            if (c.storage) {
                const d3dref::DescriptorRecord uav = View(buffer.m_uav_index);
                const d3dref::DescriptorRecord srv = View(buffer.m_srv_index);
                EXPECT_EQ(srv.type, d3dref::DescriptorRecord::Type::ShaderResource);
                // The two views sit next to each other in the heap, UAV first. Code that takes one
                // index from the other relies on this order.
                EXPECT_EQ(buffer.m_srv_index, buffer.m_uav_index + 1);
                // Both tuples need the same element types, or the braced list cannot be deduced. A
                // structured view carries its element size in StructureByteStride, which is why
                // its format has to be UNKNOWN.
                for (const auto& [elements, stride, format] :
                     {std::tuple{uav.uav.Buffer.NumElements, uav.uav.Buffer.StructureByteStride, uav.uav.Format},
                      std::tuple{srv.srv.Buffer.NumElements, srv.srv.Buffer.StructureByteStride, srv.srv.Format}}) {
                    EXPECT_EQ(elements, 10u);
                    EXPECT_EQ(stride, 20u);
                    EXPECT_EQ(format, DXGI_FORMAT_UNKNOWN) << "structured views";
                }
            }
            head = &buffer;
        }
        EXPECT_EQ(m_inspect->ResourceBytes(head->m_resource.Get(), 0), data);
        // The state seen by the device and the one in the record are checked apart: a barrier
        // built from a record that had drifted would name the wrong state before.
        EXPECT_EQ(m_inspect->TrackedState(head->m_resource.Get(), 0), c.state);
        EXPECT_EQ(head->m_state, c.state);
    }
}

TEST_F(D3D12ResourceTest, VertexBufferIdsStartAtZeroAndABufferWithoutDataIsStillMade)
{
    uint32_t first = 0, second = 0;
    // Both ids go in as 0, which asks for a new buffer each time, so the second call must give 1
    // and leave the first buffer alone.
    ASSERT_TRUE(GenVertexBuffer(first, Layout(16, false), 4, nullptr));
    ASSERT_TRUE(GenVertexBuffer(second, Layout(16, false), 4, nullptr));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    const D3D12_vertex_buffer& buffer = *m_resources->VertexBuffer(first);
    ASSERT_TRUE(buffer.m_resource);
    // Four vertices of 16 bytes: the 64 bytes must read as zero when no data is given.
    EXPECT_EQ(m_inspect->ResourceBytes(buffer.m_resource.Get(), 0), std::vector<uint8_t>(64, 0));
    EXPECT_EQ(m_inspect->PendingWorkCount(), 0u) << "the upload context was submitted and waited for";
    // Equality means that the upload was the last thing signalled on the queue.
    EXPECT_EQ(m_backend->m_upload_context->LastSubmitted(), static_cast<int64_t>(m_backend->m_queue->LastSignalled()));

    uint32_t index = 0;
    ASSERT_TRUE(GenIndexBuffer(index, NGL_R16_UINT, 3, nullptr));
    // Index buffers count their ids separately: this one is 0 although two vertex buffers exist.
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(m_resources->IndexBuffer(index)->m_state, D3D12_RESOURCE_STATE_INDEX_BUFFER);
}

// Refusals come in two kinds. A bad index format still uses up an id, whose record has no
// resource, while a bad id or a zero count writes 0xbadf00d into the caller's id.
TEST_F(D3D12ResourceTest, BadBufferCallsAreRefused)
{
    uint32_t index = 0;
    EXPECT_FALSE(GenIndexBuffer(index, NGL_R32_FLOAT, 3, nullptr));
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{"DX12 - Unsupported index format: 15\n"});
    ASSERT_NE(m_resources->IndexBuffer(index), nullptr) << "the id names a record";
    EXPECT_FALSE(m_resources->IndexBuffer(index)->m_resource);

    // Id 0 went to the refused call above, so this buffer gets a nonzero id. The rebuild below
    // needs that, since passing 0 would ask for another new buffer.
    uint32_t good = 0;
    ASSERT_TRUE(GenIndexBuffer(good, NGL_R16_UINT, 3, nullptr));
    const UINT64 kept = IdOf(m_resources->IndexBuffer(good)->m_resource.Get());
    EXPECT_FALSE(GenIndexBuffer(good, NGL_R8_UINT, 3, nullptr));
    EXPECT_EQ(IdOf(m_resources->IndexBuffer(good)->m_resource.Get()), kept) << "a refused rebuild keeps its buffer";

    struct Case
    {
        const char* name;
        bool index;
        uint32_t id;
        uint32_t count;
        std::string log;
    };
    // At this point two index records and no vertex record exist, so ids 7 and 5 lie past their
    // lists. The zero-count rows pass id 0, which is valid, so the count alone causes the refusal.
    const Case table[] = {
        {"vertex id beyond the list", false, 5, 4, "DX12 - Illegal vertex buffer id: 5"},
        {"index id beyond the list", true, 7, 4, "DX12 - Illegal index buffer id: 7"},
        {"no vertices", false, 0, 0, "DX12 - Vertex buffer without bytes: stride 16, 0 vertices"},
        {"no indices", true, 0, 0, "DX12 - Index buffer without indices"},
    };
    for (const Case& c : table) {
        LoggedLines().clear();
        // A copy is needed because the call overwrites the id, and the row is const.
        uint32_t id = c.id;
        const bool made = c.index ? GenIndexBuffer(id, NGL_R16_UINT, c.count, nullptr) : GenVertexBuffer(id, Layout(16, false), c.count, nullptr);
        EXPECT_FALSE(made) << c.name;
        EXPECT_EQ(id, 0xbadf00du) << c.name;
        EXPECT_EQ(LoggedLines(), std::vector<std::string>{c.log}) << c.name;
    }
}

// Ranges are given as byte offset and byte size, and views count in elements of one stride. The
// buffer here has 1000 × 16 = 16000 bytes.
TEST_F(D3D12ResourceTest, RangeViewsAreMadeOnceAndCached)
{
    uint32_t id = 0;
    ASSERT_TRUE(GenVertexBuffer(id, Layout(16, true), 1000, nullptr));
    D3D12_vertex_buffer& buffer = *m_resources->VertexBuffer(id);
    // A size of 0xFFFFFFFF means up to the end. Offset 0 with that size, or with the exact 16000,
    // is the whole buffer, so the existing views are returned and nothing enters the range cache.
    EXPECT_EQ(buffer.GetRangeSRV(0, 0xFFFFFFFF), buffer.m_srv_index);
    EXPECT_EQ(buffer.GetRangeUAV(0, 16000), buffer.m_uav_index);
    EXPECT_TRUE(buffer.m_srv_ranges.empty());

    // Offset 1600 / 16 gives first element 100, and the remaining 14400 bytes give 900 elements.
    const uint32_t range = buffer.GetRangeSRV(1600, 0xFFFFFFFF);
    ASSERT_NE(range, kNoDescriptor);
    EXPECT_NE(range, buffer.m_srv_index);
    const d3dref::DescriptorRecord view = View(range);
    EXPECT_EQ(view.resource, IdOf(buffer.m_resource.Get()));
    EXPECT_EQ(view.srv.Buffer.FirstElement, 100u);
    EXPECT_EQ(view.srv.Buffer.NumElements, 900u) << "elements 100 to 999";
    EXPECT_EQ(buffer.GetRangeSRV(1600, 0xFFFFFFFF), range) << "cached";
    EXPECT_EQ(buffer.m_srv_ranges.size(), 1u);

    const uint32_t uav = buffer.GetRangeUAV(160, 320);
    EXPECT_EQ(View(uav).uav.Buffer.FirstElement, 10u);
    EXPECT_EQ(View(uav).uav.Buffer.NumElements, 20u);
    EXPECT_EQ(View(uav).type, d3dref::DescriptorRecord::Type::UnorderedAccess);

    LoggedLines().clear();
    // The first range starts exactly at the end of the buffer; the second starts inside but ends
    // at 17000, past 16000.
    EXPECT_EQ(buffer.GetRangeSRV(16000, 16), kNoDescriptor);
    EXPECT_EQ(buffer.GetRangeSRV(15000, 2000), kNoDescriptor);
    uint32_t plain = 0;
    ASSERT_TRUE(GenVertexBuffer(plain, Layout(16, false), 4, nullptr));
    // Bytes 16 to 31 fit in this 64-byte buffer, so the refusal comes from the missing storage
    // views and not from the range.
    EXPECT_EQ(m_resources->VertexBuffer(plain)->GetRangeSRV(16, 16), kNoDescriptor);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Range (16000, 16) lies outside buffer 0 of 16000 bytes",
                                                       "DX12 - Range (15000, 2000) lies outside buffer 0 of 16000 bytes",
                                                       "DX12 - Buffer 1 has no storage views"}));
}

TEST_F(D3D12ResourceTest, ARebuiltBufferGetsNewViewsAndReleasesTheOldAfterItsFence)
{
    uint32_t id = 0;
    ASSERT_TRUE(GenVertexBuffer(id, Layout(16, false), 1, nullptr));  // id 0 can never be rebuilt
    id = 0;
    // With data, as the rebuilds below: the upload context's last list holds its upload buffer.
    ASSERT_TRUE(GenVertexBuffer(id, Layout(16, true), 100, Pattern(1600, 0).data()));
    ASSERT_EQ(id, 1u);
    // This reference is used across both rebuilds, so a rebuild has to refill the same record and
    // not move it.
    D3D12_vertex_buffer& buffer = *m_resources->VertexBuffer(id);
    const uint32_t old_range = buffer.GetRangeSRV(160, 0xFFFFFFFF);
    // Three descriptors belong to the old resource: UAV, SRV and one range view. This is the count
    // expected in FreedCount after the rebuild.
    const uint32_t old_views[] = {buffer.m_uav_index, buffer.m_srv_index, old_range};
    const UINT64 old_resource = IdOf(buffer.m_resource.Get());
    const UINT live = LiveResources();

    // With no command buffer open the old buffer goes once the rebuild's upload has passed.
    const std::vector<uint8_t> data = Pattern(3200, 9);
    ASSERT_TRUE(GenVertexBuffer(id, Layout(16, true), 200, data.data()));
    EXPECT_NE(IdOf(buffer.m_resource.Get()), old_resource);
    for (uint32_t old : old_views) {
        EXPECT_NE(buffer.m_uav_index, old);
        EXPECT_NE(buffer.m_srv_index, old);
    }
    EXPECT_TRUE(buffer.m_srv_ranges.empty()) << "range views of the old resource are gone";
    EXPECT_EQ(View(buffer.m_srv_index).srv.Buffer.NumElements, 200u);
    EXPECT_EQ(m_resources->RetiredCount(), 0u);
    EXPECT_EQ(LiveResources(), live);
    EXPECT_EQ(m_backend->m_heaps->m_global_view_heap.FreedCount(), 3u);

    // A command buffer being recorded may name it: the release waits for its submission and fence.
    BeginCommandBuffer(1);
    ASSERT_TRUE(GenVertexBuffer(id, Layout(16, true), 200, data.data()));
    // Old and new resource now exist together, hence one more than before.
    EXPECT_EQ(LiveResources(), live + 1);
    EndCommandBuffer(1);
    EXPECT_EQ(m_resources->RetiredCount(), 1u);
    SubmitCommandBuffer(1);
    EXPECT_EQ(LiveResources(), live + 1) << "the fence has not passed";
    // The fence passes here, and the backend then gets one more call before the retired list is
    // expected to be empty.
    m_inspect->CompletePendingWork(UINT_MAX);
    CustomAction(0, -1);
    EXPECT_EQ(m_resources->RetiredCount(), 0u);
    EXPECT_EQ(LiveResources(), live);
    EXPECT_EQ(m_inspect->ResourceBytes(buffer.m_resource.Get(), 0), data);
}

}  // namespace

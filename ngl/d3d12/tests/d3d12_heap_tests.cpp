/*
 * Exercises descriptor allocation: the CPU heaps that fill up once, the view bind heap used as a
 * ring, and the sampler bind heap that caches its tables. Tables are recorded into a command
 * buffer's context, and submission turns the range it used into an in-flight segment tagged with a
 * fence value. A later command buffer may reuse that range once the fence has completed. Because
 * the device defers completion, a test decides when this happens, either by completing the work
 * itself or by making the ring wait.
 */
#include <numeric>

#include "d3d12_fixture.h"

using namespace D3D12_backend;

namespace {

// The heap pointers are borrowed from the back end and are valid until the base TearDown destroys
// the context. The log is cleared after creation, so the tests can compare it as a whole.
class D3D12HeapTest : public D3D12Test
{
protected:
    void SetUp() override
    {
        D3D12Test::SetUp();
        m_backend = &Create();
        m_views = &m_backend->m_heaps->m_view_bind_heap;
        m_samplers = &m_backend->m_heaps->m_sampler_bind_heap;
        LoggedLines().clear();
    }
    void TearDown() override
    {
        // Waits for the submitted work before the base class tears the context down.
        Finish();
        D3D12Test::TearDown();
    }

    // A view table of `count` descriptors recorded into command buffer `cb`.
    bool ViewTable(uint32_t cb, uint32_t count, D3D12_GPU_DESCRIPTOR_HANDLE& table)
    {
        // The source index is irrelevant to the ring, which moves by the count alone, so each
        // entry names descriptor 0.
        const std::vector<uint32_t> indices(count, 0);
        return m_views->AllocateTable(indices.data(), count, m_backend->GetCommandContext(cb), table);
    }
    // Records one table per count into a single command buffer and submits it. The returned fence
    // value tells through IsComplete whether the segment can be reused.
    uint64_t RecordTables(uint32_t cb, std::initializer_list<uint32_t> counts)
    {
        BeginCommandBuffer(cb);
        for (uint32_t count : counts) {
            D3D12_GPU_DESCRIPTOR_HANDLE table{};
            EXPECT_TRUE(ViewTable(cb, count, table));
        }
        EndCommandBuffer(cb);
        SubmitCommandBuffer(cb);
        return static_cast<uint64_t>(m_backend->GetCommandContext(cb).LastSubmitted());
    }
    uint64_t ViewIndex(D3D12_GPU_DESCRIPTOR_HANDLE table) const
    {
        const D3D12_GPU_DESCRIPTOR_HANDLE start = m_views->Heap().GetGPUHandle(0);
        // The distance between handles 0 and 1 is the device's descriptor size. With a size of 32,
        // for example, a table 160 bytes past the start has index 5.
        return (table.ptr - start.ptr) / (m_views->Heap().GetGPUHandle(1).ptr - start.ptr);
    }

    D3D12_backend::D3D12_backend* m_backend = nullptr;
    D3D12_view_bind_heap* m_views = nullptr;
    D3D12_sampler_bind_heap* m_samplers = nullptr;
};

TEST_F(D3D12HeapTest, HeapsHaveTheirCapacities)
{
    const D3D12_descriptor_heaps& heaps = *m_backend->m_heaps;
    EXPECT_EQ(heaps.m_global_view_heap.Capacity(), 4096u);
    EXPECT_EQ(heaps.m_global_sampler_heap.Capacity(), 2048u);
    EXPECT_EQ(heaps.m_color_attachment_heap.Capacity(), 64u);
    EXPECT_EQ(heaps.m_depth_attachment_heap.Capacity(), 64u);
    EXPECT_EQ(heaps.m_view_bind_heap.Heap().Capacity(), 32768u);
    EXPECT_EQ(heaps.m_sampler_bind_heap.Heap().Capacity(), 2048u);
}

TEST_F(D3D12HeapTest, AnExhaustedCpuHeapRefusesWithItsLog)
{
    D3D12_descriptor_heap& heap = m_backend->m_heaps->m_depth_attachment_heap;
    uint32_t index = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    EXPECT_EQ(heap.NextFree(), 1u) << "the system depth buffer's view";
    for (uint32_t i = heap.NextFree(); i < 64; ++i) {
        ASSERT_TRUE(heap.Allocate(index, handle));
        EXPECT_EQ(index, i);
        EXPECT_EQ(handle.ptr, heap.GetCPUHandle(i).ptr);
    }
    EXPECT_TRUE(LoggedLines().empty());
    // Cleared so that the check below shows that a refused allocation leaves the handle alone.
    handle = {};
    EXPECT_FALSE(heap.Allocate(index, handle));
    EXPECT_EQ(handle.ptr, 0u);
    EXPECT_EQ(heap.NextFree(), 64u);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Descriptor heap depth_attachment_heap is full (64 descriptors)"}));
}

TEST_F(D3D12HeapTest, FirstTableLandsAtIndexZeroAndSubmissionTagsItsSegment)
{
    BeginCommandBuffer(0);
    D3D12_command_context& context = m_backend->GetCommandContext(0);
    const uint32_t indices[] = {5, 6, 7};
    D3D12_GPU_DESCRIPTOR_HANDLE table{};
    ASSERT_TRUE(m_views->AllocateTable(indices, 3, context, table));
    EXPECT_EQ(table.ptr, m_views->Heap().Heap()->GetGPUDescriptorHandleForHeapStart().ptr);
    // The copies are collected in the context as pairs: source 5 + i of the global view heap goes
    // to slot i of the bind heap.
    ASSERT_EQ(context.m_view_copy_destinations.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(context.m_view_copy_destinations[i].ptr, m_views->Heap().GetCPUHandle(i).ptr);
        EXPECT_EQ(context.m_view_copy_sources[i].ptr, m_backend->m_heaps->m_global_view_heap.GetCPUHandle(5 + i).ptr);
    }
    ASSERT_TRUE(m_views->AllocateTable(indices, 2, context, table));
    // The second table follows the three descriptors of the first. Both end up in one segment of 3
    // + 2 = 5.
    EXPECT_EQ(ViewIndex(table), 3u);
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
    ASSERT_EQ(m_views->InFlight().size(), 1u);
    EXPECT_EQ(m_views->InFlight()[0].m_start, 0u);
    EXPECT_EQ(m_views->InFlight()[0].m_count, 5u);
    EXPECT_EQ(m_views->InFlight()[0].m_fence_value, static_cast<uint64_t>(context.LastSubmitted()));

    RecordTables(1, {});
    EXPECT_EQ(m_views->InFlight().size(), 1u) << "a command buffer without tables adds no segment";
}

TEST_F(D3D12HeapTest, WrapClosesTheSegmentAndWaitsForThePendingOne)
{
    // The two submissions take 100 + 32600 = 32700 of the 32768 descriptors, so 68 are left before
    // the end.
    const uint64_t first = RecordTables(0, {100});
    RecordTables(1, {32600});
    ASSERT_FALSE(m_backend->m_queue->IsComplete(first));

    BeginCommandBuffer(2);
    D3D12_GPU_DESCRIPTOR_HANDLE table{};
    ASSERT_TRUE(ViewTable(2, 10, table));
    EXPECT_EQ(ViewIndex(table), 32700u);
    // After the table of 10 the cursor is at 32710, and 100 more would end at 32810. The table
    // goes to index 0 instead, where it needs the whole range of the first submission, so the ring
    // waits for that one.
    ASSERT_TRUE(ViewTable(2, 100, table));
    EXPECT_EQ(ViewIndex(table), 0u) << "does not fit before the end: wraps to 0";
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"Performance warning: waiting for view bind heap space"}));
    EXPECT_TRUE(m_backend->m_queue->IsComplete(first));
    // The part written before the wrap is closed but has no fence value yet, as its command buffer
    // is still open. Submission gives it the same value as the part at index 0.
    ASSERT_EQ(m_views->Closed().size(), 1u);
    EXPECT_EQ(m_views->Closed()[0].m_start, 32700u);
    EXPECT_EQ(m_views->Closed()[0].m_count, 10u);
    EndCommandBuffer(2);
    SubmitCommandBuffer(2);
    const auto third = static_cast<uint64_t>(m_backend->GetCommandContext(2).LastSubmitted());

    ASSERT_EQ(m_views->InFlight().size(), 3u);
    EXPECT_EQ(m_views->InFlight()[0].m_start, 100u);
    EXPECT_EQ(m_views->InFlight()[1].m_start, 32700u);
    EXPECT_EQ(m_views->InFlight()[1].m_fence_value, third);
    EXPECT_EQ(m_views->InFlight()[2].m_start, 0u);
    EXPECT_EQ(m_views->InFlight()[2].m_count, 100u);
    EXPECT_EQ(m_views->InFlight()[2].m_fence_value, third);
    EXPECT_TRUE(m_views->Closed().empty());
}

TEST_F(D3D12HeapTest, CompletedSegmentsAreTakenWithoutWaiting)
{
    RecordTables(0, {100});
    RecordTables(1, {32600});
    // With both submissions finished, the wrap from 32700 finds the start of the ring free and no
    // warning is logged.
    m_inspect->CompletePendingWork(UINT_MAX);
    BeginCommandBuffer(2);
    D3D12_GPU_DESCRIPTOR_HANDLE table{};
    ASSERT_TRUE(ViewTable(2, 200, table));
    EXPECT_EQ(ViewIndex(table), 0u);
    EXPECT_TRUE(LoggedLines().empty());
    EndCommandBuffer(2);
    SubmitCommandBuffer(2);
}

TEST_F(D3D12HeapTest, TablesThatCannotFitAreRefusedWithoutOverwriting)
{
    BeginCommandBuffer(0);
    D3D12_command_context& context = m_backend->GetCommandContext(0);
    D3D12_GPU_DESCRIPTOR_HANDLE table{};
    // One descriptor more than the ring holds, so no amount of waiting could help.
    EXPECT_FALSE(ViewTable(0, 32769, table));
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"View bind heap error: not enough space"}));
    EXPECT_TRUE(context.m_view_copy_destinations.empty());

    // One command buffer alone: its own descriptors are never handed out again.
    ASSERT_TRUE(ViewTable(0, 32000, table));
    LoggedLines().clear();
    // 32000 + 1000 passes the end, and index 0 belongs to this same command buffer. Waiting cannot
    // free that range, because it has not been submitted.
    EXPECT_FALSE(ViewTable(0, 1000, table));
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"View bind heap error: not enough space"}));
    EXPECT_EQ(context.m_view_copy_destinations.size(), 32000u);
    // 32000 + 768 = 32768 fills the ring exactly, so even a single descriptor is refused
    // afterwards.
    ASSERT_TRUE(ViewTable(0, 768, table)) << "the rest of the ring is still free";
    EXPECT_EQ(ViewIndex(table), 32000u);
    EXPECT_FALSE(ViewTable(0, 1, table));
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
    ASSERT_EQ(m_views->InFlight().size(), 1u);
    EXPECT_EQ(m_views->InFlight()[0].m_count, 32768u);

    // The next command buffer waits for the whole ring and starts again at 0.
    LoggedLines().clear();
    BeginCommandBuffer(1);
    ASSERT_TRUE(ViewTable(1, 10, table));
    EXPECT_EQ(ViewIndex(table), 0u);
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"Performance warning: waiting for view bind heap space"}));
    EndCommandBuffer(1);
    SubmitCommandBuffer(1);
}

TEST_F(D3D12HeapTest, SamplerTablesAreCachedByTheWholeIndexSequence)
{
    BeginCommandBuffer(0);
    D3D12_command_context& context = m_backend->GetCommandContext(0);
    auto table_of = [&](std::vector<uint32_t> indices) {
        D3D12_GPU_DESCRIPTOR_HANDLE table{};
        EXPECT_TRUE(m_samplers->AllocateTable(indices.data(), static_cast<uint32_t>(indices.size()), context, table));
        return table.ptr;
    };
    const UINT64 first = table_of({1, 2});
    EXPECT_EQ(first, m_samplers->Heap().GetGPUHandle(0).ptr);
    EXPECT_EQ(table_of({1, 2}), first);
    EXPECT_EQ(context.m_sampler_copy_destinations.size(), 2u) << "a hit copies nothing";
    EXPECT_EQ(table_of({2, 1}), m_samplers->Heap().GetGPUHandle(2).ptr);
    const UINT64 three_nineteen = table_of({3, 19});
    EXPECT_NE(table_of({19, 3}), three_nineteen);
    const UINT64 one_zero = table_of({1, 0});
    // With a weight of 16 for the first index, {1, 0} and {0, 16} both sum to 16. A cache keyed on
    // such a sum would hand out the wrong samplers.
    EXPECT_NE(table_of({0, 16}), one_zero) << "sequences with the same weighted sum";
    EXPECT_EQ(context.m_sampler_copy_sources.back().ptr, m_backend->m_heaps->m_global_sampler_heap.GetCPUHandle(16).ptr);
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
}

TEST_F(D3D12HeapTest, AFullSamplerBindHeapRefusesNewTables)
{
    BeginCommandBuffer(0);
    D3D12_command_context& context = m_backend->GetCommandContext(0);
    D3D12_GPU_DESCRIPTOR_HANDLE table{};
    // Each index forms a sequence of its own, so none is served from the cache and 2048 slots are
    // used up.
    for (uint32_t i = 0; i < 2048; ++i)
        ASSERT_TRUE(m_samplers->AllocateTable(&i, 1, context, table));
    const uint32_t more[] = {1, 2};
    EXPECT_FALSE(m_samplers->AllocateTable(more, 2, context, table));
    EXPECT_EQ(LoggedLines(), (std::vector<std::string>{"DX12 - Descriptor heap sampler_bind_heap is full (2048 descriptors)"}));
    const uint32_t cached = 7;
    EXPECT_TRUE(m_samplers->AllocateTable(&cached, 1, context, table)) << "cached tables still work";
    // Neither the refusal nor the cache hit moved the cursor.
    EXPECT_EQ(m_samplers->Cursor(), 2048u);
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
}

}  // namespace

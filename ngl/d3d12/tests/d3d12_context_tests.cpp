/*
 * Exercises command contexts, their allocator pools and their upload pages while submitted work is
 * still pending. A test creates the backend, records with Begin, End and Submit on numbered
 * contexts, and closes with Finish or by completing the work itself. Submitted work stays pending
 * until a wait or CompletePendingWork lets it through, and this gap lets the tests see whether
 * something is reused too early. Page creation is observed through the shared log.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <set>

#include "d3d12_fixture.h"

using namespace D3D12_backend;

namespace {

// Counts whole log lines equal to this text since the log was last cleared. Callers clear it after
// Create, so pages made during start-up are left out.
size_t CreatedPages()
{
    return static_cast<size_t>(std::count(LoggedLines().begin(), LoggedLines().end(), "DX12: Created memory page"));
}

TEST_F(D3D12Test, SecondBeginOnABusyContextWaitsForItsSubmission)
{
    D3D12_backend::D3D12_backend& backend = Create();
    D3D12_command_context& context = backend.GetCommandContext(0);
    BeginCommandBuffer(0);
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
    const auto value = static_cast<uint64_t>(context.LastSubmitted());
    ASSERT_GT(value, 0u);
    EXPECT_GT(m_inspect->PendingWorkCount(), 0u);
    EXPECT_FALSE(backend.m_queue->IsComplete(value));

    BeginCommandBuffer(0);
    EXPECT_TRUE(backend.m_queue->IsComplete(value));
    // The begin has waited for the earlier submission and forgotten its fence value; -1 stands for
    // no submission outstanding.
    EXPECT_EQ(context.LastSubmitted(), -1);
    EXPECT_TRUE(context.Recording());
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
    Finish();
}

TEST_F(D3D12Test, OtherContextsDoNotWaitForEachOther)
{
    D3D12_backend::D3D12_backend& backend = Create();
    for (uint32_t cb : {0u, 1u}) {
        BeginCommandBuffer(cb);
        EndCommandBuffer(cb);
        SubmitCommandBuffer(cb);
    }
    EXPECT_FALSE(backend.m_queue->IsComplete(static_cast<uint64_t>(backend.GetCommandContext(0).LastSubmitted())));
    // Each submit queues one execution and one signal, so two contexts make four entries.
    EXPECT_EQ(m_inspect->PendingWorkCount(), 4u) << "two executions and two signals";
    Finish();
}

TEST_F(D3D12Test, AllocatorsReturnToThePoolOnlyAfterTheirFenceCompleted)
{
    D3D12_backend::D3D12_backend& backend = Create();
    // A pool of its own keeps the contexts' allocators out of the counts below.
    D3D12_command_allocator_pool pool(*backend.m_queue);
    auto& first = pool.Acquire();
    pool.InFlight(first, backend.m_queue->Signal());
    auto& second = pool.Acquire();
    EXPECT_NE(&first, &second) << "the first allocator is still in flight";
    EXPECT_EQ(pool.AllocatorCount(), 2u);
    pool.InFlight(second, backend.m_queue->Signal());

    // Completing one entry passes the first signal and leaves the second pending, so first may be
    // reused and second may not.
    m_inspect->CompletePendingWork(1);
    EXPECT_EQ(&pool.Acquire(), &first);
    EXPECT_EQ(pool.InFlightCount(), 1u);
    auto& third = pool.Acquire();
    EXPECT_NE(&third, &second) << "only the oldest in-flight allocator is examined, and it is pending";
    EXPECT_EQ(pool.AllocatorCount(), 3u);
    m_inspect->CompletePendingWork(UINT_MAX);
    // The first and third allocators were acquired and not handed back through InFlight, so second
    // is the one that can return, and the count stays at 3.
    EXPECT_EQ(&pool.Acquire(), &second);
    EXPECT_EQ(pool.AllocatorCount(), 3u);
}

TEST_F(D3D12Test, FramesInFlightReuseAllocatorsAndPagesInSteadyState)
{
    D3D12_backend::D3D12_backend& backend = Create();
    LoggedLines().clear();
    size_t pages_after_warm_up = 0;
    for (int frame = 0; frame < 100; ++frame) {
        // Three contexts take turns, so by frame 9 each has recorded at least three times and its
        // pages and allocators have settled.
        const auto cb = static_cast<uint32_t>(frame % 3);
        BeginCommandBuffer(cb);
        D3D12_linear_allocator& upload = *backend.GetCommandContext(cb).LinearAllocator();
        for (int draw = 0; draw < 10; ++draw) {
            const D3D12_allocation block = upload.Allocate(1000);
            ASSERT_NE(block.m_page, nullptr);
            // Writes the rounded size, not the 1000 bytes asked for, so the whole block has to be
            // writable.
            std::memset(block.m_cpu_address, draw, static_cast<size_t>(block.m_size));
        }
        EndCommandBuffer(cb);
        SubmitCommandBuffer(cb);
        if (frame == 9)
            pages_after_warm_up = CreatedPages();
    }
    EXPECT_EQ(CreatedPages(), pages_after_warm_up) << "no page is created in the steady frame loop";
    for (uint32_t cb = 0; cb < 3; ++cb) {
        EXPECT_LE(backend.GetCommandContext(cb).LinearAllocator()->PageCount(), 2u);
        EXPECT_LE(backend.GetCommandContext(cb).AllocatorPool().AllocatorCount(), 2u);
    }
    Finish();
}

TEST_F(D3D12Test, UploadBlocksRoundTo256AndFillAPage)
{
    D3D12_backend::D3D12_backend& backend = Create();
    LoggedLines().clear();
    BeginCommandBuffer(0);
    D3D12_linear_allocator& upload = *backend.GetCommandContext(0).LinearAllocator();
    const D3D12_allocation small = upload.Allocate(300);
    EXPECT_EQ(small.m_size, 512u);
    EXPECT_EQ(small.m_cpu_address, small.m_page->m_cpu_address);
    EXPECT_EQ(small.m_gpu_address, small.m_page->m_gpu_address);
    EXPECT_EQ(upload.Allocate(1).m_cpu_address, small.m_cpu_address + 512);
    EXPECT_EQ(CreatedPages(), 0u) << "the context starts with one page";
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);

    // Beginning again waits for the first submission and starts on an empty page. The 4096 blocks
    // fit in one page only because the 768 bytes used before are free again.
    BeginCommandBuffer(0);
    D3D12_allocation block{};
    std::set<D3D12_upload_page*> pages;
    for (int i = 0; i < 4096; ++i) {
        block = upload.Allocate(512);
        pages.insert(block.m_page);
    }
    EXPECT_EQ(pages.size(), 1u) << "4096 blocks of 512 bytes fill one page";
    EXPECT_EQ(block.m_cpu_address + 512, block.m_page->m_cpu_address + kUploadPageSize);
    const D3D12_allocation next = upload.Allocate(512);
    EXPECT_NE(next.m_page, block.m_page);
    EXPECT_EQ(next.m_cpu_address, next.m_page->m_cpu_address);
    EXPECT_EQ(CreatedPages(), 1u);

    // One byte more than a page can hold gives a block with null pointers and a log line. The
    // offset must not move: the next block follows directly after the 512 bytes of the previous
    // one.
    const D3D12_allocation too_large = upload.Allocate(kUploadPageSize + 1);
    EXPECT_EQ(too_large.m_page, nullptr);
    EXPECT_EQ(too_large.m_cpu_address, nullptr);
    EXPECT_TRUE(Logged("Exceeded max linear allocator page size with single allocation\n"));
    EXPECT_EQ(upload.Allocate(256).m_cpu_address, next.m_cpu_address + 512) << "a refusal takes nothing";
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
    Finish();
}

TEST_F(D3D12Test, SubmittingWithoutBeginOrEndStaysSound)
{
    D3D12_backend::D3D12_backend& backend = Create();
    SubmitCommandBuffer(3);  // never begun: nothing executes
    BeginCommandBuffer(4);
    SubmitCommandBuffer(4);  // still open: ended before it is executed
    EXPECT_FALSE(backend.GetCommandContext(4).Recording());
    BeginCommandBuffer(4);
    EndCommandBuffer(4);
    SubmitCommandBuffer(4);
    Finish();
}

}  // namespace

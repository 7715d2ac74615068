/*
 * Creates the queue and its fence, and runs the cycle of the command contexts that record for it.
 * A context goes through Begin, recording, End, then Submit or ExecuteNow, and finally Retire with
 * the fence value that the submission returned. Retire hands the allocator to the pool, which
 * gives it out again once the fence has passed that value. The fence counter is shared by all
 * contexts of the queue, so one increasing number orders their work.
 */
#include "d3d12_command_queue.h"

#include <d3dref/win32.h>

#include "d3d12_barriers.h"
#include "d3d12_system_buffers.h"

namespace D3D12_backend {

namespace {

// Starting capacities only; the staging vectors still grow past them.
constexpr size_t kViewCopyReserve = 4096;
constexpr size_t kSamplerCopyReserve = 64;

}  // namespace

D3D12_command_queue::D3D12_command_queue(ID3D12Device* device, D3D12_COMMAND_LIST_TYPE type) : m_device(device)
{
    const D3D12_COMMAND_QUEUE_DESC desc{type, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 1};
    ThrowIfFailed(m_device->CreateCommandQueue(&desc, IID_PPV_ARGS(&m_queue)));
    ThrowIfFailed(m_device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&m_fence)));
    // An auto-reset event that starts unsignalled: each successful wait clears it for the next
    // one.
    m_event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_event)
        throw std::exception();
}

D3D12_command_queue::~D3D12_command_queue()
{
    try {
        Wait(m_last_signalled);
    } catch (const std::exception&) {
        // A device that can no longer wait has nothing left in flight to protect.
    }
    // Contexts own allocators and lists that the GPU may be using, so they go only after the wait
    // above.
    m_contexts.clear();
    CloseHandle(m_event);
}

D3D12_command_context& D3D12_command_queue::CreateContext(bool with_linear_allocator)
{
    m_contexts.push_back(std::make_unique<D3D12_command_context>(*this, with_linear_allocator));
    return *m_contexts.back();
}

uint64_t D3D12_command_queue::Signal()
{
    // The fence starts at 0 and the first signal is 1, so 0 counts as complete from the start and
    // waiting for it returns at once.
    ++m_last_signalled;
    ThrowIfFailed(m_queue->Signal(m_fence.Get(), m_last_signalled));
    return m_last_signalled;
}

void D3D12_command_queue::SignalAndWait()
{
    Wait(Signal());
}

bool D3D12_command_queue::IsComplete(uint64_t value)
{
    // The fence is asked only when the cached value is too low, which works because signalled
    // values only grow.
    if (m_completed < value)
        m_completed = m_fence->GetCompletedValue();
    return m_completed >= value;
}

// Blocks the calling thread without a timeout. The single event is shared by the whole queue, so
// waits must not overlap between threads.
void D3D12_command_queue::Wait(uint64_t value)
{
    if (IsComplete(value))
        return;
    ThrowIfFailed(m_fence->SetEventOnCompletion(value, m_event));
    WaitForSingleObject(m_event, INFINITE);
}

D3D12_command_allocator_pool::Record& D3D12_command_allocator_pool::Acquire()
{
    // Looking at the front is enough: entries are queued in submission order, so if the oldest is
    // unfinished the later ones are too.
    if (!m_in_flight.empty() && m_queue.IsComplete(static_cast<uint64_t>(m_in_flight.front()->m_fence_value))) {
        Record& record = *m_in_flight.front();
        // Direct3D allows an allocator to be reset only after the GPU has finished the lists
        // recorded from it, hence the fence test first.
        ThrowIfFailed(record.m_allocator->Reset());
        record.m_fence_value = -1;
        m_in_flight.pop_front();
        return record;
    }
    Record record;
    ThrowIfFailed(m_queue.Device()->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&record.m_allocator)));
    m_records.push_back(std::move(record));
    return m_records.back();
}

void D3D12_command_allocator_pool::InFlight(Record& record, uint64_t fence_value)
{
    record.m_fence_value = static_cast<int64_t>(fence_value);
    m_in_flight.push_back(&record);
}

D3D12_command_context::D3D12_command_context(D3D12_command_queue& queue, bool with_linear_allocator)
    : m_queue(queue), m_pool(queue)
{
    if (with_linear_allocator) {
        m_linear_allocator = std::make_unique<D3D12_linear_allocator>(queue.Device(), queue);
        m_linear_allocator->AddPage();
    }
    m_view_copy_destinations.reserve(kViewCopyReserve);
    m_view_copy_sources.reserve(kViewCopyReserve);
    m_sampler_copy_destinations.reserve(kSamplerCopyReserve);
    m_sampler_copy_sources.reserve(kSamplerCopyReserve);
}

D3D12_command_context::~D3D12_command_context() = default;

// A context begun but never retired keeps its allocator, and the list is reset onto that same one.
void D3D12_command_context::Begin()
{
    if (m_last_submitted != -1) {
        m_queue.Wait(static_cast<uint64_t>(m_last_submitted));
        m_last_submitted = -1;
    }
    if (!m_allocator_attached)
        m_current = &m_pool.Acquire();
    if (!m_list) {
        ThrowIfFailed(m_queue.Device()->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, m_current->m_allocator.Get(),
                                                          nullptr, IID_PPV_ARGS(&m_list)));
        m_list->SetName(m_name.c_str());
    } else {
        ThrowIfFailed(m_list->Reset(m_current->m_allocator.Get(), nullptr));
    }
    // The staged copies of the previous recording must go, or the next submission would repeat
    // them.
    m_view_copy_destinations.clear();
    m_view_copy_sources.clear();
    m_sampler_copy_destinations.clear();
    m_sampler_copy_sources.clear();
    m_recording = true;
    m_allocator_attached = true;
    m_back_buffer_used = false;
    // Resetting a list drops its heap bindings, so they are set again for each recording.
    if (m_bind_heaps[0])
        m_list->SetDescriptorHeaps(2, m_bind_heaps);
}

void D3D12_command_context::SetBindHeaps(ID3D12DescriptorHeap* views, ID3D12DescriptorHeap* samplers)
{
    m_bind_heaps[0] = views;
    m_bind_heaps[1] = samplers;
}

void D3D12_command_context::End()
{
    // Presenting requires this state, and the transition has to be recorded before the list
    // closes.
    if (m_back_buffer_used && m_system_buffers)
        AddResourceBarrier(*this, &m_system_buffers->CurrentBackBuffer(), 0, D3D12_RESOURCE_STATE_PRESENT);
    m_back_buffer_used = false;
    ThrowIfFailed(m_list->Close());
    m_recording = false;
}

void D3D12_command_context::ReleaseList()
{
    // While an allocator is attached the recorded commands may still be submitted, so the list is
    // kept.
    if (!m_allocator_attached)
        m_list.Reset();
}

void D3D12_command_context::CopyDescriptors(const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& destinations,
                                            const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& sources,
                                            D3D12_DESCRIPTOR_HEAP_TYPE type)
{
    if (destinations.empty())
        return;
    const auto count = static_cast<UINT>(destinations.size());
    // Each descriptor is its own range of length one, since sources and destinations may be
    // scattered.
    const std::vector<UINT> ones(count, 1);
    m_queue.Device()->CopyDescriptors(count, destinations.data(), ones.data(), count, sources.data(), ones.data(), type);
}

// Returns a new fence value even when there is no list, so callers can wait on the result in
// either case.
uint64_t D3D12_command_context::ExecuteAndSignal()
{
    // A command buffer never begun has nothing to execute; one still open is ended first, so
    // that an open list never reaches the queue.
    if (!m_list)
        return m_queue.Signal();
    if (m_recording)
        End();
    // The copies are made on the CPU at once, so they must be in the heaps before the GPU starts
    // on the list.
    CopyDescriptors(m_view_copy_destinations, m_view_copy_sources, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    CopyDescriptors(m_sampler_copy_destinations, m_sampler_copy_sources, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    ID3D12CommandList* lists[] = {m_list.Get()};
    m_queue.Queue()->ExecuteCommandLists(1, lists);
    return m_queue.Signal();
}

uint64_t D3D12_command_context::Submit()
{
    return ExecuteAndSignal();
}

// Needs an open list, and returns without waiting for the GPU.
uint64_t D3D12_command_context::ExecuteNow()
{
    End();
    return ExecuteAndSignal();
}

// Does nothing for a context without an allocator, such as one never begun.
void D3D12_command_context::Retire(uint64_t fence_value)
{
    if (!m_allocator_attached)
        return;
    m_pool.InFlight(*m_current, fence_value);
    if (m_linear_allocator)
        m_linear_allocator->Retire(fence_value);
    // The next Begin waits for this value before it records again.
    m_last_submitted = static_cast<int64_t>(fence_value);
    m_current = nullptr;
    m_allocator_attached = false;
}

}  // namespace D3D12_backend

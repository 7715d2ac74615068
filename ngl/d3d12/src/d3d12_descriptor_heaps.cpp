/*
 * Hands out descriptor slots by index and builds contiguous shader-visible tables from views and
 * samplers held in CPU-only heaps. D3D12_descriptor_heaps creates the global heaps and gives them
 * to the bind heaps as copy sources. AllocateTable picks a destination range and only queues
 * handle pairs in the command context; the descriptors are not copied here. For views, a command
 * buffer runs BeginSegment, its AllocateTable calls, then SubmitSegments, whose fence value later
 * tells Reserve when the range can be reused. Sampler ranges are never reused, only shared through
 * the cache.
 */
#include "d3d12_descriptor_heaps.h"

#include "d3d12_command_queue.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

namespace {

constexpr uint32_t kGlobalViews = 4096;
constexpr uint32_t kGlobalSamplers = 2048;
constexpr uint32_t kAttachmentViews = 64;
constexpr uint32_t kViewBindCapacity = 32768;
// D3D12_MAX_SHADER_VISIBLE_SAMPLER_HEAP_SIZE is also 2048, so this cannot simply be raised.
constexpr uint32_t kSamplerBindCapacity = 2048;

}  // namespace

void D3D12_descriptor_heap::Create(ID3D12Device* device, const char* name, uint32_t capacity,
                                   D3D12_DESCRIPTOR_HEAP_TYPE type, D3D12_DESCRIPTOR_HEAP_FLAGS flags)
{
    m_name = name;
    m_capacity = capacity;
    const D3D12_DESCRIPTOR_HEAP_DESC desc{type, capacity, flags, 0};
    ThrowIfFailed(device->CreateDescriptorHeap(&desc, IID_PPV_ARGS(&m_heap)));
    m_cpu_start = m_heap->GetCPUDescriptorHandleForHeapStart();
    // Only shader-visible heaps have GPU handles; for others m_gpu_start stays zero and
    // GetGPUHandle gives nothing usable.
    if (flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE)
        m_gpu_start = m_heap->GetGPUDescriptorHandleForHeapStart();
    m_increment = device->GetDescriptorHandleIncrementSize(type);
    m_next_free = 0;
}

bool D3D12_descriptor_heap::Allocate(uint32_t& index, D3D12_CPU_DESCRIPTOR_HANDLE& handle)
{
    if (!m_freed.empty()) {
        index = m_freed.back();
        m_freed.pop_back();
        handle = GetCPUHandle(index);
        return true;
    }
    if (m_next_free >= m_capacity) {
        NGL_log_callback("DX12 - Descriptor heap %s is full (%u descriptors)", m_name, m_capacity);
        return false;
    }
    index = m_next_free++;
    handle = GetCPUHandle(index);
    return true;
}

// Indices at or above m_next_free were never handed out and are ignored. Callers must give an
// index back once per allocation, since Allocate reissues whatever the list holds.
void D3D12_descriptor_heap::Free(uint32_t index)
{
    if (index < m_next_free)
        m_freed.push_back(index);
}

D3D12_CPU_DESCRIPTOR_HANDLE D3D12_descriptor_heap::GetCPUHandle(uint32_t index) const
{
    return {m_cpu_start.ptr + SIZE_T{index} * m_increment};
}

D3D12_GPU_DESCRIPTOR_HANDLE D3D12_descriptor_heap::GetGPUHandle(uint32_t index) const
{
    return {m_gpu_start.ptr + UINT64{index} * m_increment};
}

void D3D12_view_bind_heap::Init(ID3D12Device* device, const D3D12_descriptor_heap& source, D3D12_command_queue& queue,
                                uint32_t capacity)
{
    m_source = &source;
    m_queue = &queue;
    m_capacity = capacity;
    m_heap.Create(device, "view_bind_heap", capacity, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV,
                  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
    m_recording = false;
    m_limit = static_cast<int64_t>(capacity) - 1;
}

// Must come before the command buffer's first AllocateTable: SubmitSegments leaves the current
// start at 0 while the cursor keeps its place in the ring.
void D3D12_view_bind_heap::BeginSegment()
{
    m_recording = true;
    m_current = {m_cursor, 0, UINT64_MAX};
}

void D3D12_view_bind_heap::SubmitSegments(uint64_t fence_value)
{
    m_recording = false;
    // Closed segments were filled before the current one, so they are queued first; Reserve relies
    // on the front being the oldest. Empty ones hold nothing to wait for and are dropped.
    for (Segment segment : m_closed) {
        if (segment.m_count != 0) {
            segment.m_fence_value = fence_value;
            m_in_flight.push_back(segment);
        }
    }
    m_closed.clear();
    if (m_current.m_count != 0) {
        m_current.m_fence_value = fence_value;
        m_in_flight.push_back(m_current);
    }
    m_current = {0, 0, UINT64_MAX};
}

// Closes the current segment and restarts at index 0. A limit of -1 makes Free() zero, so Reserve
// must raise it before anything is handed out.
void D3D12_view_bind_heap::Wrap()
{
    m_closed.push_back({m_current.m_start, m_current.m_count, UINT64_MAX});
    m_cursor = 0;
    m_current = {0, 0, UINT64_MAX};
    m_limit = -1;
}

// Raises m_limit until `count` contiguous slots are free. With capacity 100, segments {0,40} and
// {40,40} in flight, cursor 80 and count 30, only 20 slots remain at the end, so it wraps, waits
// for the first segment, sets the limit to 39 and finds 40 free.
bool D3D12_view_bind_heap::Reserve(uint32_t count)
{
    if (count > m_capacity) {
        NGL_log_callback("View bind heap error: not enough space");
        return false;
    }
    while (Free() < count) {
        if (!m_in_flight.empty()) {
            // Copied, because its start and count are still needed after pop_front.
            const Segment oldest = m_in_flight.front();
            if (oldest.m_start < m_cursor) {
                // Everything in flight lies behind the cursor: the rest of the ring is free.
                m_limit = static_cast<int64_t>(m_capacity) - 1;
                if (Free() >= count)
                    break;
                Wrap();
                m_limit = static_cast<int64_t>(oldest.m_start) - 1;
                continue;
            }
            if (!m_queue->IsComplete(oldest.m_fence_value)) {
                NGL_log_callback("Performance warning: waiting for view bind heap space");
                m_queue->Wait(oldest.m_fence_value);
            }
            m_in_flight.pop_front();
            m_limit = static_cast<int64_t>(oldest.m_start) + oldest.m_count - 1;
            continue;
        }
        // Nothing in flight: only this command buffer's own segments hold descriptors. The free
        // range may end before its first closed segment, or at the end of the ring.
        int64_t reachable = static_cast<int64_t>(m_capacity) - 1;
        bool holds_closed = false;
        for (const Segment& segment : m_closed) {
            if (segment.m_count != 0) {
                reachable = static_cast<int64_t>(segment.m_start) - 1;
                holds_closed = true;
                break;
            }
        }
        // The limit is only ever raised here, so the loop cannot repeat this step without
        // progress.
        if (reachable > m_limit) {
            m_limit = reachable;
            continue;
        }
        // Wrapping frees [0, start of the current segment) or, while it is empty, the whole ring.
        const uint32_t after_wrap = m_current.m_count == 0 ? m_capacity : m_current.m_start;
        // Closed descriptors of this command buffer have no fence yet, so a second lap over them
        // is refused. If the current segment is {40,50} and count is 30, wrapping frees slots 0 to
        // 39, which is enough.
        if (!holds_closed && m_cursor > 0 && after_wrap >= count) {
            Wrap();
            continue;
        }
        NGL_log_callback("View bind heap error: not enough space");
        return false;
    }
    return true;
}

bool D3D12_view_bind_heap::AllocateTable(const uint32_t* view_indices, uint32_t count, D3D12_command_context& context,
                                         D3D12_GPU_DESCRIPTOR_HANDLE& table)
{
    if (!Reserve(count))
        return false;
    // Read after Reserve, which may have moved the cursor back to 0.
    const uint32_t start = m_cursor;
    for (uint32_t i = 0; i < count; ++i) {
        context.m_view_copy_destinations.push_back(m_heap.GetCPUHandle(start + i));
        context.m_view_copy_sources.push_back(m_source->GetCPUHandle(view_indices[i]));
    }
    // Count and cursor advance together, so the current segment always ends at the cursor.
    m_current.m_count += count;
    m_cursor += count;
    table = m_heap.GetGPUHandle(start);
    return true;
}

void D3D12_sampler_bind_heap::Init(ID3D12Device* device, const D3D12_descriptor_heap& source, uint32_t capacity)
{
    m_capacity = capacity;
    m_source = &source;
    m_heap.Create(device, "sampler_bind_heap", capacity, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER,
                  D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE);
}

bool D3D12_sampler_bind_heap::AllocateTable(const uint32_t* sampler_indices, uint32_t count,
                                            D3D12_command_context& context, D3D12_GPU_DESCRIPTOR_HANDLE& table)
{
    // Order matters in the key: samplers {1,2} and {2,1} get separate ranges, as a table's slots
    // follow the sequence.
    std::vector<uint32_t> key(sampler_indices, sampler_indices + count);
    const auto cached = m_cache.find(key);
    if (cached != m_cache.end()) {
        table = m_heap.GetGPUHandle(cached->second.m_start);
        return true;
    }
    // Subtracting from the capacity avoids overflow in cursor plus count; the cursor never exceeds
    // the capacity.
    if (count > m_capacity - m_cursor) {
        NGL_log_callback("DX12 - Descriptor heap sampler_bind_heap is full (%u descriptors)", m_capacity);
        return false;
    }
    const uint32_t start = m_cursor;
    for (uint32_t i = 0; i < count; ++i) {
        context.m_sampler_copy_destinations.push_back(m_heap.GetCPUHandle(start + i));
        context.m_sampler_copy_sources.push_back(m_source->GetCPUHandle(sampler_indices[i]));
    }
    m_cursor += count;
    m_cache.emplace(std::move(key), Range{start, count});
    table = m_heap.GetGPUHandle(start);
    return true;
}

D3D12_descriptor_heaps::D3D12_descriptor_heaps(ID3D12Device* device, D3D12_command_queue& queue,
                                               D3D12_command_context& upload_context)
{
    m_global_view_heap.Create(device, "global_view_heap", kGlobalViews, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV,
                              D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
    m_global_sampler_heap.Create(device, "global_sampler_heap", kGlobalSamplers, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER,
                                 D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
    m_color_attachment_heap.Create(device, "color_attachment_heap", kAttachmentViews, D3D12_DESCRIPTOR_HEAP_TYPE_RTV,
                                   D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
    m_depth_attachment_heap.Create(device, "depth_attachment_heap", kAttachmentViews, D3D12_DESCRIPTOR_HEAP_TYPE_DSV,
                                   D3D12_DESCRIPTOR_HEAP_FLAG_NONE);
    // The bind heaps keep the addresses of these global heap members, so this struct must stay
    // where it was built.
    m_view_bind_heap.Init(device, m_global_view_heap, queue, kViewBindCapacity);
    m_sampler_bind_heap.Init(device, m_global_sampler_heap, kSamplerBindCapacity);

    // Needs both Init calls done, since the inner Heap() is null until the heap is created.
    upload_context.SetBindHeaps(m_view_bind_heap.Heap().Heap(), m_sampler_bind_heap.Heap().Heap());
    upload_context.Begin();
    upload_context.Retire(upload_context.ExecuteNow());
}

}  // namespace D3D12_backend

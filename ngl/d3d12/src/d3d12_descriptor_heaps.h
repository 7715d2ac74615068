// Descriptor heaps of the Direct3D 12 back end: the four CPU heaps every view and sampler is
// created in once, and the two shader-visible bind heaps draws copy their tables into: a ring of
// per-command-buffer view segments reused after their fence, and a sampler-table cache.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "d3d12_com.h"

namespace D3D12_backend {

class D3D12_command_context;
class D3D12_command_queue;

class D3D12_descriptor_heap
{
public:
    // Raises when the heap cannot be created. `name` appears in the exhaustion message.
    void Create(ID3D12Device* device, const char* name, uint32_t capacity, D3D12_DESCRIPTOR_HEAP_TYPE type,
                D3D12_DESCRIPTOR_HEAP_FLAGS flags);
    // A freed index (the most recently freed first), else the next one, and its CPU handle; false
    // with a log line when the heap is full.
    bool Allocate(uint32_t& index, D3D12_CPU_DESCRIPTOR_HANDLE& handle);
    // Gives an index back; only once nothing the GPU still executes can name it.
    void Free(uint32_t index);
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUHandle(uint32_t index) const;
    D3D12_GPU_DESCRIPTOR_HANDLE GetGPUHandle(uint32_t index) const;

    ID3D12DescriptorHeap* Heap() const { return m_heap.Get(); }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t NextFree() const { return m_next_free; }
    size_t FreedCount() const { return m_freed.size(); }

private:
    const char* m_name = "";
    uint32_t m_capacity = 0;
    ComPtr<ID3D12DescriptorHeap> m_heap;
    D3D12_CPU_DESCRIPTOR_HANDLE m_cpu_start{};
    D3D12_GPU_DESCRIPTOR_HANDLE m_gpu_start{};
    uint32_t m_increment = 0;
    uint32_t m_next_free = 0;
    std::vector<uint32_t> m_freed;
};

class D3D12_view_bind_heap
{
public:
    struct Segment
    {
        uint32_t m_start = 0;
        uint32_t m_count = 0;
        uint64_t m_fence_value = UINT64_MAX;  // all ones until submitted
    };

    void Init(ID3D12Device* device, const D3D12_descriptor_heap& source, D3D12_command_queue& queue, uint32_t capacity);
    void BeginSegment();
    void SubmitSegments(uint64_t fence_value);
    // Reserves `count` contiguous descriptors, queues the copies of the global views into the
    // context's view copy list and gives the table's GPU handle. False with a log line when the
    // ring cannot give that much without overwriting descriptors still in use.
    bool AllocateTable(const uint32_t* view_indices, uint32_t count, D3D12_command_context& context,
                       D3D12_GPU_DESCRIPTOR_HANDLE& table);

    const D3D12_descriptor_heap& Heap() const { return m_heap; }
    const Segment& Current() const { return m_current; }
    const std::deque<Segment>& InFlight() const { return m_in_flight; }
    const std::deque<Segment>& Closed() const { return m_closed; }
    uint32_t Cursor() const { return m_cursor; }

private:
    bool Reserve(uint32_t count);
    void Wrap();
    int64_t Free() const { return m_limit - static_cast<int64_t>(m_cursor) + 1; }

    bool m_recording = false;
    Segment m_current;
    std::deque<Segment> m_closed;
    uint32_t m_capacity = 0;
    const D3D12_descriptor_heap* m_source = nullptr;
    D3D12_command_queue* m_queue = nullptr;
    D3D12_descriptor_heap m_heap;
    std::deque<Segment> m_in_flight;  // in submission order
    uint32_t m_cursor = 0;
    int64_t m_limit = 0;  // last index that may be handed out; cursor - 1 when nothing is free
};

class D3D12_sampler_bind_heap
{
public:
    void Init(ID3D12Device* device, const D3D12_descriptor_heap& source, uint32_t capacity);
    // The cached range of the same global sampler sequence, or a new one with its copies queued
    // into the context's sampler copy list. False with a log line when the heap is full.
    bool AllocateTable(const uint32_t* sampler_indices, uint32_t count, D3D12_command_context& context,
                       D3D12_GPU_DESCRIPTOR_HANDLE& table);

    const D3D12_descriptor_heap& Heap() const { return m_heap; }
    uint32_t Cursor() const { return m_cursor; }

private:
    struct Range
    {
        uint32_t m_start = 0;
        uint32_t m_count = 0;
    };

    uint32_t m_capacity = 0;
    const D3D12_descriptor_heap* m_source = nullptr;
    D3D12_descriptor_heap m_heap;
    std::map<std::vector<uint32_t>, Range> m_cache;  // keyed by the whole index sequence
    uint32_t m_cursor = 0;
};

// The heaps the back end creates at initialisation (the resource manager's share of it).
struct D3D12_descriptor_heaps
{
    // Creates the six heaps and sets the bind heaps on the upload context once.
    D3D12_descriptor_heaps(ID3D12Device* device, D3D12_command_queue& queue, D3D12_command_context& upload_context);

    D3D12_descriptor_heap m_global_view_heap;
    D3D12_descriptor_heap m_global_sampler_heap;
    D3D12_descriptor_heap m_color_attachment_heap;
    D3D12_descriptor_heap m_depth_attachment_heap;
    D3D12_view_bind_heap m_view_bind_heap;
    D3D12_sampler_bind_heap m_sampler_bind_heap;
};

}  // namespace D3D12_backend

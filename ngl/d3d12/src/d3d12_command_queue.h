// The direct queue with its fence, and the command contexts recorded for it: one per command
// buffer number plus the upload context. Allocators and upload pages are reused by fence value.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "d3d12_com.h"
#include "d3d12_linear_allocator.h"
#include "ngl/ngl_descriptors.h"

namespace D3D12_backend {

class D3D12_command_context;
class D3D12_resource_manager;
class D3D12_system_buffers;

class D3D12_command_queue
{
public:
    // Raises when the queue, fence or event cannot be created.
    D3D12_command_queue(ID3D12Device* device, D3D12_COMMAND_LIST_TYPE type);
    // Waits for the last signalled value, then deletes every context.
    ~D3D12_command_queue();
    D3D12_command_queue(const D3D12_command_queue&) = delete;
    D3D12_command_queue& operator=(const D3D12_command_queue&) = delete;

    D3D12_command_context& CreateContext(bool with_linear_allocator);
    uint64_t Signal();
    void SignalAndWait();
    bool IsComplete(uint64_t value);
    void Wait(uint64_t value);

    ID3D12CommandQueue* Queue() const { return m_queue.Get(); }
    ID3D12Device* Device() const { return m_device; }
    uint64_t LastSignalled() const { return m_last_signalled; }

private:
    ID3D12Device* m_device;
    ComPtr<ID3D12CommandQueue> m_queue;
    uint64_t m_last_signalled = 0;
    uint64_t m_completed = 0;  // cache of the fence's completed value
    ComPtr<ID3D12Fence> m_fence;
    HANDLE m_event = nullptr;
    std::vector<std::unique_ptr<D3D12_command_context>> m_contexts;
};

class D3D12_command_allocator_pool
{
public:
    struct Record
    {
        ComPtr<ID3D12CommandAllocator> m_allocator;
        int64_t m_fence_value = -1;
    };

    explicit D3D12_command_allocator_pool(D3D12_command_queue& queue) : m_queue(queue) {}
    // The oldest in-flight allocator when its fence completed (reset), else a new one.
    Record& Acquire();
    void InFlight(Record& record, uint64_t fence_value);

    size_t AllocatorCount() const { return m_records.size(); }
    size_t InFlightCount() const { return m_in_flight.size(); }

private:
    D3D12_command_queue& m_queue;
    std::deque<Record> m_records;  // every allocator; a deque keeps references stable
    std::deque<Record*> m_in_flight;  // oldest first
};

class D3D12_command_context
{
public:
    D3D12_command_context(D3D12_command_queue& queue, bool with_linear_allocator);
    virtual ~D3D12_command_context();
    D3D12_command_context(const D3D12_command_context&) = delete;
    D3D12_command_context& operator=(const D3D12_command_context&) = delete;

    // Waits for the context's previous submission, takes an allocator and opens the list.
    void Begin();
    // Moves the back buffer a job rendered into back to the present state, then closes the list.
    void End();
    // The callers' transitions (texture and buffer ids of the resource manager), recorded with one
    // ResourceBarrier call. Ids that name nothing are skipped with a log line.
    void Barrier(const D3D12_resource_manager& resources, const std::vector<NGL_texture_barrier>& textures,
                 const std::vector<NGL_buffer_barrier>& buffers);
    // Drops the command list of an idle context, and with it what the recorded commands hold;
    // the next Begin creates a new one.
    void ReleaseList();
    // The shader-visible heaps every Begin sets on the list, view heap first.
    void SetBindHeaps(ID3D12DescriptorHeap* views, ID3D12DescriptorHeap* samplers);
    // Copies the staged descriptors, executes the list and signals; returns the fence value.
    uint64_t Submit();
    void Retire(uint64_t fence_value);
    uint64_t ExecuteNow();

    ID3D12GraphicsCommandList* List() const { return m_list.Get(); }
    D3D12_linear_allocator* LinearAllocator() const { return m_linear_allocator.get(); }
    const D3D12_command_allocator_pool& AllocatorPool() const { return m_pool; }
    bool Recording() const { return m_recording; }
    // Begun and not yet retired: what it recorded may still be submitted.
    bool InUse() const { return m_allocator_attached; }
    int64_t LastSubmitted() const { return m_last_submitted; }

    bool m_back_buffer_used = false;
    D3D12_system_buffers* m_system_buffers = nullptr;  // none without a window
    std::vector<D3D12_RESOURCE_BARRIER> m_pending_barriers;
    // Descriptor copies into the shader-visible heaps, made at Submit.
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> m_view_copy_destinations, m_view_copy_sources;
    std::vector<D3D12_CPU_DESCRIPTOR_HANDLE> m_sampler_copy_destinations, m_sampler_copy_sources;
    std::wstring m_name;

private:
    void CopyDescriptors(const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& destinations,
                         const std::vector<D3D12_CPU_DESCRIPTOR_HANDLE>& sources, D3D12_DESCRIPTOR_HEAP_TYPE type);
    uint64_t ExecuteAndSignal();

    D3D12_command_queue& m_queue;
    D3D12_command_allocator_pool m_pool;
    std::unique_ptr<D3D12_linear_allocator> m_linear_allocator;
    D3D12_command_allocator_pool::Record* m_current = nullptr;
    ComPtr<ID3D12GraphicsCommandList> m_list;
    bool m_recording = false;
    bool m_allocator_attached = false;
    int64_t m_last_submitted = -1;
    ID3D12DescriptorHeap* m_bind_heaps[2] = {nullptr, nullptr};
};

}  // namespace D3D12_backend

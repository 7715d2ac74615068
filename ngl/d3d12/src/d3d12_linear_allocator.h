// Per-draw constant memory: persistently mapped 2 MiB upload pages handed out linearly in 256-byte
// steps and recycled by fence value.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "d3d12_com.h"

namespace D3D12_backend {

class D3D12_command_queue;

inline constexpr uint64_t kUploadPageSize = 0x200000;
inline constexpr uint64_t kUploadAlignment = 256;

struct D3D12_upload_page
{
    ComPtr<ID3D12Resource> m_resource;  // committed buffer in the upload heap, mapped for its life
    uint8_t* m_cpu_address = nullptr;
    D3D12_GPU_VIRTUAL_ADDRESS m_gpu_address = 0;
    uint64_t m_fence_value = 0;  // of its last use
};

// `page` is null when the request was refused.
struct D3D12_allocation
{
    D3D12_upload_page* m_page = nullptr;
    uint64_t m_size = 0;
    uint8_t* m_cpu_address = nullptr;
    D3D12_GPU_VIRTUAL_ADDRESS m_gpu_address = 0;
};

class D3D12_linear_allocator
{
public:
    D3D12_linear_allocator(ID3D12Device* device, D3D12_command_queue& queue);
    ~D3D12_linear_allocator();
    D3D12_linear_allocator(const D3D12_linear_allocator&) = delete;
    D3D12_linear_allocator& operator=(const D3D12_linear_allocator&) = delete;

    // A request above a page is logged and refused: no allocation.
    D3D12_allocation Allocate(uint64_t size);
    // The pages used since the last submission are in flight under `fence_value`.
    void Retire(uint64_t fence_value);
    // A retired page whose fence completed, a free one, or a new one.
    D3D12_upload_page* AcquirePage();
    void AddPage();

    size_t PageCount() const { return m_pages.size(); }

private:
    ID3D12Device* m_device;
    D3D12_command_queue& m_queue;
    std::vector<std::unique_ptr<D3D12_upload_page>> m_pages;  // every page, owned
    D3D12_upload_page* m_current = nullptr;
    uint64_t m_offset = 0;
    std::vector<D3D12_upload_page*> m_used;  // since the last submission
    std::deque<D3D12_upload_page*> m_retired;  // oldest first
    std::deque<D3D12_upload_page*> m_free;
};

}  // namespace D3D12_backend

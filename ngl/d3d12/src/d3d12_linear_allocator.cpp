/*
 * Sub-allocates upload memory by moving an offset through the current page. Allocate takes another
 * page from AcquirePage when the rest of the current one is too small, and AcquirePage prefers
 * pages the GPU has finished with over creating new ones. Retire closes a batch: it stamps each
 * page used since the previous call with the given fence value and queues it for reuse. Memory
 * from Allocate must therefore be written and submitted under the fence value passed to the next
 * Retire.
 */
#include "d3d12_linear_allocator.h"

#include "d3d12_command_queue.h"
#include "d3d12_conversions.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

D3D12_linear_allocator::D3D12_linear_allocator(ID3D12Device* device, D3D12_command_queue& queue)
    : m_device(device), m_queue(queue)
{
}

D3D12_linear_allocator::~D3D12_linear_allocator()
{
    for (auto& page : m_pages)
        page->m_resource->Unmap(0, nullptr);
}

void D3D12_linear_allocator::AddPage()
{
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = D3D12_HEAP_TYPE_UPLOAD;
    heap.CreationNodeMask = 1;
    heap.VisibleNodeMask = 1;
    D3D12_RESOURCE_DESC desc;
    D3D12_MakeBufferDesc(kUploadPageSize, desc);
    desc.Alignment = 0;
    auto page = std::make_unique<D3D12_upload_page>();
    ThrowIfFailed(m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ,
                                                    nullptr, IID_PPV_ARGS(&page->m_resource)));
    void* mapped = nullptr;
    ThrowIfFailed(page->m_resource->Map(0, nullptr, &mapped));
    page->m_cpu_address = static_cast<uint8_t*>(mapped);
    page->m_gpu_address = page->m_resource->GetGPUVirtualAddress();
    m_free.push_back(page.get());
    m_pages.push_back(std::move(page));
}

D3D12_upload_page* D3D12_linear_allocator::AcquirePage()
{
    // Pages are queued in the order of Retire calls, so with rising fence values the first
    // incomplete one ends the search.
    while (!m_retired.empty() && m_queue.IsComplete(m_retired.front()->m_fence_value)) {
        m_free.push_back(m_retired.front());
        m_retired.pop_front();
    }
    if (m_free.empty()) {
        AddPage();
        NGL_log_callback("DX12: Created memory page");
    }
    D3D12_upload_page* page = m_free.front();
    m_free.pop_front();
    return page;
}

D3D12_allocation D3D12_linear_allocator::Allocate(uint64_t size)
{
    if (size > kUploadPageSize) {
        NGL_log_callback("Exceeded max linear allocator page size with single allocation\n");
        return {};
    }
    // Rounds up to a multiple of 256: 300 becomes (300 + 255) / 256 * 256 = 512. A full page stays
    // a full page, so the check above still holds.
    size = (size + kUploadAlignment - 1) / kUploadAlignment * kUploadAlignment;
    // The unused tail of the old page is left until that page is recycled.
    if (!m_current || m_offset + size > kUploadPageSize) {
        m_current = AcquirePage();
        m_offset = 0;
        m_used.push_back(m_current);
    }
    D3D12_allocation allocation{m_current, size, m_current->m_cpu_address + m_offset, m_current->m_gpu_address + m_offset};
    m_offset += size;
    return allocation;
}

void D3D12_linear_allocator::Retire(uint64_t fence_value)
{
    if (!m_current)
        return;
    for (D3D12_upload_page* page : m_used) {
        page->m_fence_value = fence_value;
        m_retired.push_back(page);
    }
    m_used.clear();
    // The next Allocate must start on another page, because the GPU may still be reading this one.
    m_current = nullptr;
    m_offset = 0;
}

}  // namespace D3D12_backend

/*
 * Keeps resource records in vectors indexed by id, creates their buffers, views and samplers, and
 * defers the release of whatever a record gives up. RetireTexture and RetireVertexBuffer strip a
 * record and pass its resource and descriptor indices to Retire, which queues them. ReleaseRetired
 * tags queued entries with a fence value once no command context is in use, and frees them when
 * the queue has passed that value. Uploads take a separate, blocking path through the upload
 * context, so their temporary buffers never enter this queue.
 */
#include "d3d12_resource_manager.h"

#include <cfloat>
#include <cstring>

#include "d3d12_backend.h"
#include "d3d12_barriers.h"
#include "d3d12_conversions.h"
#include "ngl/ngl_table.h"

// After the back end's headers: it needs the COM base they bring.
#include <directx/d3dx12.h>

namespace D3D12_backend {

// The texture list is still empty here, so the texture made by CreateTexture0 gets id 0. The heaps
// must already exist in the back end.
D3D12_resource_manager::D3D12_resource_manager(D3D12_backend& backend) : m_backend(backend), m_heaps(*backend.m_heaps)
{
    CreateTexture0();
}

D3D12_resource_manager::~D3D12_resource_manager()
{
    // The back end is idle by now: nothing retired is still in use.
    m_retired.clear();
    m_vertex_buffers.clear();
    m_index_buffers.clear();
    m_textures.clear();
}

// This record has no resource of its own, only the size of the system target, a view and a
// sampler.
void D3D12_resource_manager::CreateTexture0()
{
    auto texture = std::make_unique<D3D12_texture>();
    texture->m_descriptor.m_name = "SYSTEM_ATTACHMENT";
    texture->m_width = static_cast<uint32_t>(m_backend.m_system_width);
    texture->m_height = static_cast<uint32_t>(m_backend.m_system_height);
    texture->m_descriptor.m_width = texture->m_width;
    texture->m_descriptor.m_height = texture->m_height;
    texture->m_format = DXGI_FORMAT_R8G8B8A8_UNORM;

    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MipLevels = 1;
    // With a null resource the description alone defines the view, so format and dimension must be
    // given. The result is a null descriptor: shaders may read it and get zeros.
    texture->m_view_index = CreateSRV(nullptr, view);

    D3D12_SAMPLER_DESC sampler{};
    sampler.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    sampler.MaxAnisotropy = 1;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
    sampler.MaxLOD = FLT_MAX;
    uint32_t index = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    // With a full sampler heap the record simply ends up without a sampler index. This sampler is
    // created directly and is not entered in the sampler cache.
    if (m_heaps.m_global_sampler_heap.Allocate(index, handle)) {
        m_backend.m_device->CreateSampler(&sampler, handle);
        texture->m_sampler_indices.push_back(index);
    }
    m_textures.push_back(std::move(texture));
}

// Ids are plain vector indices. An id past the end gives null, and so does an empty slot, so
// callers must test the result. The same goes for the two lookups below.
D3D12_texture* D3D12_resource_manager::Texture(uint32_t id) const
{
    return id < m_textures.size() ? m_textures[id].get() : nullptr;
}

D3D12_vertex_buffer* D3D12_resource_manager::VertexBuffer(uint32_t id) const
{
    return id < m_vertex_buffers.size() ? m_vertex_buffers[id].get() : nullptr;
}

D3D12_index_buffer* D3D12_resource_manager::IndexBuffer(uint32_t id) const
{
    return id < m_index_buffers.size() ? m_index_buffers[id].get() : nullptr;
}

// The index is taken before the view is written, and it belongs to the caller from then on: it
// stays occupied until it is freed through the retire queue.
uint32_t D3D12_resource_manager::CreateSRV(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC& desc)
{
    uint32_t index = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    if (!m_heaps.m_global_view_heap.Allocate(index, handle))
        return kNoDescriptor;
    m_backend.m_device->CreateShaderResourceView(resource, &desc, handle);
    return index;
}

uint32_t D3D12_resource_manager::CreateUAV(ID3D12Resource* resource, const D3D12_UNORDERED_ACCESS_VIEW_DESC& desc)
{
    uint32_t index = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    if (!m_heaps.m_global_view_heap.Allocate(index, handle))
        return kNoDescriptor;
    m_backend.m_device->CreateUnorderedAccessView(resource, nullptr, &desc, handle);
    return index;
}

// Equal descriptions share one heap index, which saves room in the sampler heap. Comparison is by
// bytes, so a difference in a field that has no effect still makes a new sampler.
uint32_t D3D12_resource_manager::SamplerIndex(const D3D12_SAMPLER_DESC& desc)
{
    SamplerKey key{};
    std::memcpy(key.m_bytes.data(), &desc, sizeof desc);
    const auto cached = m_sampler_cache.find(key);
    if (cached != m_sampler_cache.end())
        return cached->second;
    uint32_t index = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    // A failure is not cached, so a later call with the same description tries again.
    if (!m_heaps.m_global_sampler_heap.Allocate(index, handle))
        return kNoDescriptor;
    m_backend.m_device->CreateSampler(&desc, handle);
    m_sampler_cache.emplace(key, index);
    return index;
}

ComPtr<ID3D12Resource> D3D12_resource_manager::CreateBuffer(uint64_t size, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_FLAGS flags,
                                                            D3D12_RESOURCE_STATES state)
{
    const D3D12_HEAP_PROPERTIES properties{heap, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC desc;
    D3D12_MakeBufferDesc(size, desc);
    desc.Flags = flags;
    ComPtr<ID3D12Resource> buffer;
    ThrowIfFailed(m_backend.m_device->CreateCommittedResource(&properties, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr,
                                                              IID_PPV_ARGS(&buffer)));
    return buffer;
}

// Submits its own commands and blocks until the GPU has run them. Without data it only moves the
// buffer to its final state.
void D3D12_resource_manager::UploadBuffer(D3D12_resource& buffer, const void* data, uint64_t size,
                                          D3D12_RESOURCE_STATES final_state)
{
    D3D12_command_context& context = *m_backend.m_upload_context;
    context.Begin();
    // Declared outside the branch so that it lives until the wait at the end. Released sooner, the
    // staging memory could vanish while the GPU is still copying from it.
    ComPtr<ID3D12Resource> upload;
    if (data) {
        AddResourceBarrier(context, &buffer, 0, D3D12_RESOURCE_STATE_COPY_DEST);
        // Resources in an upload heap must be created in the generic read state and stay in it.
        upload = CreateBuffer(size, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_GENERIC_READ);
        // A buffer counts as a single row, so row pitch and slice pitch both equal its size.
        const auto pitch = static_cast<LONG_PTR>(size);
        D3D12_SUBRESOURCE_DATA source{data, pitch, pitch};
        UpdateSubresources(context.List(), buffer.m_resource.Get(), upload.Get(), 0, 0, 1, &source);
    }
    AddResourceBarrier(context, &buffer, 0, final_state);
    // The context is retired under the fence value of this very submission, and the wait uses the
    // same value.
    const uint64_t fence_value = context.ExecuteNow();
    context.Retire(fence_value);
    m_backend.m_queue->Wait(fence_value);
}

bool D3D12_resource_manager::CommandBuffersOpen() const
{
    for (const D3D12_command_context* context : m_backend.m_command_contexts)
        if (context->InUse())
            return true;
    return false;
}

void D3D12_resource_manager::Retire(ComPtr<ID3D12Resource> resource,
                                    std::vector<std::pair<D3D12_descriptor_heap*, uint32_t>> descriptors)
{
    // A record that never had a resource or descriptors adds no entry, so a first creation leaves
    // the queue alone.
    if (!resource && descriptors.empty())
        return;
    Retired retired;
    retired.m_resource = std::move(resource);
    retired.m_descriptors = std::move(descriptors);
    m_retired.push_back(std::move(retired));
    ReleaseRetired();
}

void D3D12_resource_manager::ReleaseRetired()
{
    if (m_retired.empty())
        return;
    // A command buffer being recorded, or ended and not yet submitted, may name what was retired
    // and copies its descriptors only when it is submitted: the fence comes after it.
    if (!m_retired.back().m_tagged && !CommandBuffersOpen()) {
        // One signal serves all untagged entries. Testing the last entry is enough to find them:
        // new ones are added at the back and tagging covers the whole queue, so tagged entries
        // come first.
        const uint64_t fence_value = m_backend.m_queue->Signal();
        for (Retired& retired : m_retired) {
            if (!retired.m_tagged) {
                retired.m_tagged = true;
                retired.m_fence_value = fence_value;
            }
        }
    }
    // Fence values do not fall from front to back, so the loop can stop at the first unfinished
    // entry. With entries tagged 7, 7 and 9 and the queue at 7, the first two go and the third
    // waits for a later call.
    while (!m_retired.empty() && m_retired.front().m_tagged && m_backend.m_queue->IsComplete(m_retired.front().m_fence_value)) {
        // Indices return to their heaps only now, since a reused index would overwrite a
        // descriptor that submitted work may still need. Removing the entry then drops its
        // reference to the resource.
        for (const auto& [heap, index] : m_retired.front().m_descriptors)
            heap->Free(index);
        m_retired.pop_front();
    }
}

namespace {

// Skips indices that were never taken, so a partly built record can be retired and no invalid
// index reaches the heap's Free.
void Collect(std::vector<std::pair<D3D12_descriptor_heap*, uint32_t>>& list, D3D12_descriptor_heap& heap, uint32_t index)
{
    if (index != kNoDescriptor)
        list.emplace_back(&heap, index);
}

}  // namespace

void D3D12_resource_manager::RetireTexture(D3D12_texture& texture)
{
    std::vector<std::pair<D3D12_descriptor_heap*, uint32_t>> descriptors;
    Collect(descriptors, m_heaps.m_global_view_heap, texture.m_view_index);
    for (uint32_t index : texture.m_subresource_view_indices)
        Collect(descriptors, m_heaps.m_global_view_heap, index);
    Collect(descriptors, m_heaps.m_global_view_heap, texture.m_uav_index);
    // Render target and depth views live in their own heaps, so each index is stored together with
    // the heap it must go back to.
    for (uint32_t index : texture.m_rtv_indices)
        Collect(descriptors, m_heaps.m_color_attachment_heap, index);
    for (uint32_t index : texture.m_dsv_indices)
        Collect(descriptors, m_heaps.m_depth_attachment_heap, index);
    // Samplers are shared through the cache and stay.
    texture.m_sampler_indices.clear();
    // Resetting the indices hands their ownership to the queue. Retiring the same record twice
    // then frees nothing twice.
    texture.m_view_index = kNoDescriptor;
    texture.m_subresource_view_indices.clear();
    texture.m_uav_index = kNoDescriptor;
    texture.m_rtv_indices.clear();
    texture.m_dsv_indices.clear();
    texture.m_clear_value.reset();
    Retire(std::move(texture.m_resource), std::move(descriptors));
}

void D3D12_resource_manager::RetireVertexBuffer(D3D12_vertex_buffer& buffer)
{
    std::vector<std::pair<D3D12_descriptor_heap*, uint32_t>> descriptors;
    Collect(descriptors, m_heaps.m_global_view_heap, buffer.m_uav_index);
    Collect(descriptors, m_heaps.m_global_view_heap, buffer.m_srv_index);
    // Views made for parts of the buffer hold descriptors of their own, beside the two for the
    // whole buffer.
    for (const auto& [key, index] : buffer.m_uav_ranges)
        Collect(descriptors, m_heaps.m_global_view_heap, index);
    for (const auto& [key, index] : buffer.m_srv_ranges)
        Collect(descriptors, m_heaps.m_global_view_heap, index);
    buffer.m_uav_index = kNoDescriptor;
    buffer.m_srv_index = kNoDescriptor;
    buffer.m_uav_ranges.clear();
    buffer.m_srv_ranges.clear();
    buffer.m_view = {};
    buffer.m_manager = nullptr;
    // The move leaves the record without a resource, while the queue keeps the old one alive until
    // the GPU is done with it.
    Retire(std::move(buffer.m_resource), std::move(descriptors));
}

}  // namespace D3D12_backend

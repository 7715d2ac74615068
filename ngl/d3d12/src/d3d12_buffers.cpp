// GenVertexBuffer, GenIndexBuffer and the range views of storage buffers.
#include "d3d12_buffers.h"

#include "d3d12_backend.h"
#include "d3d12_barriers.h"
#include "d3d12_conversions.h"
#include "d3d12_resource_manager.h"
#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

bool D3D12_resource_manager::GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count,
                                             const void* data)
{
    // Every refusal happens before a slot is taken or the old buffer is retired, so a failed
    // rebuild leaves the existing buffer in place, although the caller's id becomes
    // NGL_REFUSED_ID.
    ReleaseRetired();
    if (id != 0 && id >= m_vertex_buffers.size()) {
        NGL_log_callback("DX12 - Illegal vertex buffer id: %d", static_cast<int>(id));
        id = NGL_REFUSED_ID;
        return false;
    }
    const uint64_t size = uint64_t{layout.m_stride} * vertex_count;
    // A zero stride or a zero vertex count stops here. The stride is also the divisor of the
    // storage element count further down.
    if (size == 0) {
        NGL_log_callback("DX12 - Vertex buffer without bytes: stride %u, %u vertices", layout.m_stride, vertex_count);
        id = NGL_REFUSED_ID;
        return false;
    }
    // Id 0 asks for a new buffer and takes the next index. The list must therefore already hold an
    // entry, or the first buffer would be handed 0 itself.
    if (id == 0) {
        id = static_cast<uint32_t>(m_vertex_buffers.size());
        m_vertex_buffers.push_back(std::make_unique<D3D12_vertex_buffer>());
    } else {
        RetireVertexBuffer(*m_vertex_buffers[id]);
    }
    D3D12_vertex_buffer& buffer = *m_vertex_buffers[id];
    buffer.m_id = id;
    buffer.SetLayout(layout, vertex_count);
    buffer.m_vertex_count = vertex_count;

    const bool storage = layout.m_unordered_access;
    const D3D12_RESOURCE_STATES initial = storage ? D3D12_ConvertResourceState(NGL_COMPUTE_SHADER_UNORDERED_ACCESS)
                                                  : D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER;
    buffer.m_resource = CreateBuffer(size, D3D12_HEAP_TYPE_DEFAULT,
                                     storage ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS : D3D12_RESOURCE_FLAG_NONE, initial);
    // Transitions start from the tracked state, so it has to match the state the resource was
    // created in before anything is uploaded.
    buffer.m_state = initial;
    UploadBuffer(buffer, data, size, initial);

    bool viewed = true;
    if (storage) {
        // GetRangeView takes a set manager as the sign that storage views exist.
        buffer.m_manager = this;
        // Since size is stride times vertices, this gives the vertex count back: 256 vertices of
        // 16 bytes make 4096 bytes and 256 elements.
        const auto elements = static_cast<UINT>(size / layout.m_stride);
        buffer.m_uav_desc = {};
        buffer.m_uav_desc.Format = buffer.m_format;
        buffer.m_uav_desc.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
        buffer.m_uav_desc.Buffer = {0, elements, layout.m_stride, 0, D3D12_BUFFER_UAV_FLAG_NONE};
        buffer.m_uav_index = CreateUAV(buffer.m_resource.Get(), buffer.m_uav_desc);
        buffer.m_srv_desc = {};
        buffer.m_srv_desc.Format = buffer.m_format;
        buffer.m_srv_desc.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
        buffer.m_srv_desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        buffer.m_srv_desc.Buffer = {0, elements, layout.m_stride, D3D12_BUFFER_SRV_FLAG_NONE};
        buffer.m_srv_index = CreateSRV(buffer.m_resource.Get(), buffer.m_srv_desc);
        // A missing descriptor makes the call return false, yet the buffer stays in its slot with
        // a valid id, unlike after the refusals above.
        viewed = buffer.m_uav_index != kNoDescriptor && buffer.m_srv_index != kNoDescriptor;
    }
    buffer.m_view = {buffer.m_resource->GetGPUVirtualAddress(), static_cast<UINT>(size), layout.m_stride};
    ReleaseRetired();
    return viewed;
}

bool D3D12_resource_manager::GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t index_count, const void* data)
{
    ReleaseRetired();
    if (id != 0 && id >= m_index_buffers.size()) {
        NGL_log_callback("DX12 - Illegal index buffer id: %d", static_cast<int>(id));
        id = NGL_REFUSED_ID;
        return false;
    }
    DXGI_FORMAT dxgi_format = DXGI_FORMAT_UNKNOWN;
    uint32_t index_size = 0;
    // The format is judged before a slot is touched, because an unsupported one ends differently
    // for a new buffer and for a rebuild.
    const bool supported = D3D12_ConvertIndexFormat(format, dxgi_format, index_size);
    if (!supported && id != 0)
        return false;  // a rebuild keeps the buffer it has
    if (supported && index_count == 0) {
        NGL_log_callback("DX12 - Index buffer without indices");
        id = NGL_REFUSED_ID;
        return false;
    }
    if (id == 0) {
        id = static_cast<uint32_t>(m_index_buffers.size());
        m_index_buffers.push_back(std::make_unique<D3D12_index_buffer>());
    }
    D3D12_index_buffer& buffer = *m_index_buffers[id];
    buffer.m_id = id;
    // The call fails here, but the caller keeps the new slot's id rather than NGL_REFUSED_ID.
    if (!supported) {
        buffer.NGL_index_buffer::m_format = format;  // a record without a resource
        buffer.m_count = index_count;
        return false;
    }
    Retire(std::move(buffer.m_resource), {});
    // Both base classes have an m_format, one in NGL terms and one in DXGI terms, so each
    // assignment must name its base.
    buffer.NGL_index_buffer::m_format = format;
    buffer.D3D12_resource::m_format = dxgi_format;
    buffer.m_count = index_count;
    buffer.m_index_size = index_size;
    // Widened before multiplying; 36 indices of 2 bytes give 72.
    buffer.m_size = uint64_t{index_size} * index_count;
    buffer.m_resource = CreateBuffer(buffer.m_size, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_COMMON);
    buffer.m_state = D3D12_RESOURCE_STATE_COMMON;
    UploadBuffer(buffer, data, buffer.m_size, D3D12_RESOURCE_STATE_INDEX_BUFFER);
    buffer.m_view = {buffer.m_resource->GetGPUVirtualAddress(), static_cast<UINT>(buffer.m_size), dxgi_format};
    ReleaseRetired();
    return true;
}

uint32_t D3D12_vertex_buffer::GetRangeSRV(uint32_t offset, uint32_t count)
{
    return GetRangeView(false, offset, count);
}

uint32_t D3D12_vertex_buffer::GetRangeUAV(uint32_t offset, uint32_t count)
{
    return GetRangeView(true, offset, count);
}

// Looks for an answer in order of cost: the whole-buffer view, then the cache, then a new view
// derived from the stored whole-buffer description.
uint32_t D3D12_vertex_buffer::GetRangeView(bool unordered, uint32_t offset, uint32_t count)
{
    if (!m_manager) {
        NGL_log_callback("DX12 - Buffer %u has no storage views", m_id);
        return kNoDescriptor;
    }
    // At offset 0 a count beyond the end, including 0xFFFFFFFF, also gets the whole-buffer view
    // instead of being refused.
    if (offset == 0 && count >= m_size)
        return unordered ? m_uav_index : m_srv_index;
    std::map<uint64_t, uint32_t>& cache = unordered ? m_uav_ranges : m_srv_ranges;
    // Offset 256 and count 512 give 256 x 2^32 + 512, so different pairs cannot collide.
    const uint64_t key = (uint64_t{offset} << 32) + count;
    if (const auto cached = cache.find(key); cached != cache.end())
        return cached->second;
    // With 1024 bytes and offset 256 the rest is 768. The minimum keeps an offset past the end
    // from wrapping below zero; the next test then refuses it.
    const uint64_t bytes = count == UINT32_MAX ? m_size - std::min<uint64_t>(offset, m_size) : count;
    if (offset >= m_size || offset + bytes > m_size) {
        NGL_log_callback("DX12 - Range (%u, %u) lies outside buffer %u of %u bytes", offset, count, m_id,
                         static_cast<unsigned>(m_size));
        return kNoDescriptor;
    }
    uint32_t index = kNoDescriptor;
    if (unordered) {
        // Only the window changes: with a stride of 16, offset 256 and 768 bytes become first
        // element 16 and 48 elements.
        D3D12_UNORDERED_ACCESS_VIEW_DESC desc = m_uav_desc;
        desc.Buffer.FirstElement = offset / m_stride;
        desc.Buffer.NumElements = static_cast<UINT>(bytes / m_stride);
        index = m_manager->CreateUAV(m_resource.Get(), desc);
    } else {
        D3D12_SHADER_RESOURCE_VIEW_DESC desc = m_srv_desc;
        desc.Buffer.FirstElement = offset / m_stride;
        desc.Buffer.NumElements = static_cast<UINT>(bytes / m_stride);
        index = m_manager->CreateSRV(m_resource.Get(), desc);
    }
    // A failed view is not cached, so a later request for the same range tries again.
    if (index != kNoDescriptor)
        cache.emplace(key, index);
    return index;
}

}  // namespace D3D12_backend

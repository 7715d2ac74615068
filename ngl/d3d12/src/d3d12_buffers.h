// Vertex, storage and index buffer records of the Direct3D 12 back end, and the views of byte
// ranges of a storage buffer, made on first use and cached by range.
#pragma once

#include <cstdint>
#include <map>

#include "d3d12_resource.h"
#include "ngl/ngl_objects.h"

namespace D3D12_backend {

class D3D12_resource_manager;

struct D3D12_vertex_buffer : D3D12_resource, NGL_vertex_buffer
{
    // global_view_heap index of a view of the range (byte offset, byte count; 0xFFFFFFFF for the
    // rest of the buffer): the whole-buffer view for the whole range, else a cached range view.
    // kNoDescriptor with a log line for a buffer without storage views, a range outside it or a
    // full heap.
    uint32_t GetRangeSRV(uint32_t offset, uint32_t count);
    uint32_t GetRangeUAV(uint32_t offset, uint32_t count);

    uint32_t m_vertex_count = 0;
    D3D12_VERTEX_BUFFER_VIEW m_view{};
    uint32_t m_uav_index = kNoDescriptor;
    uint32_t m_srv_index = kNoDescriptor;
    D3D12_resource_manager* m_manager = nullptr;  // storage buffers only
    D3D12_UNORDERED_ACCESS_VIEW_DESC m_uav_desc{};
    D3D12_SHADER_RESOURCE_VIEW_DESC m_srv_desc{};
    // Keyed by offset x 2^32 + count (the count as asked).
    std::map<uint64_t, uint32_t> m_uav_ranges;
    std::map<uint64_t, uint32_t> m_srv_ranges;

private:
    uint32_t GetRangeView(bool unordered, uint32_t offset, uint32_t count);
};

struct D3D12_index_buffer : D3D12_resource, NGL_index_buffer
{
    uint32_t m_index_size = 0;  // bytes: 2 or 4
    uint64_t m_size = 0;
    D3D12_INDEX_BUFFER_VIEW m_view{};
};

}  // namespace D3D12_backend

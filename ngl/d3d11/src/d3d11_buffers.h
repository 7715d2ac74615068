// Vertex (and storage) buffers and index buffers of the Direct3D 11 back end.
#pragma once

#include <d3d11_1.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ngl/ngl_objects.h"

namespace D3D11 {

struct D3D11_vertex_buffer : NGL_vertex_buffer
{
    ~D3D11_vertex_buffer() override;

    // Releases both buffers, the whole-buffer views and every cached range view.
    void Release();
    // The view of the byte range (size 0xffffffff: the rest of the buffer): the whole-buffer view
    // when the range covers the buffer, else one made on first use and kept under the range.
    ID3D11ShaderResourceView* RangeSRV(uint32_t offset, uint32_t size);
    ID3D11UnorderedAccessView* RangeUAV(uint32_t offset, uint32_t size);

    ID3D11Buffer* m_vertex_buffer = nullptr;  // for storage layouts made at the first draw using it
    ID3D11Buffer* m_storage_buffer = nullptr;  // structured buffer of storage layouts
    ID3D11ShaderResourceView* m_srv = nullptr;
    D3D11_SHADER_RESOURCE_VIEW_DESC m_srv_desc{};
    ID3D11UnorderedAccessView* m_uav = nullptr;
    D3D11_UNORDERED_ACCESS_VIEW_DESC m_uav_desc{};
    std::map<std::pair<uint32_t, uint32_t>, ID3D11ShaderResourceView*> m_srv_ranges;  // (offset, size)
    std::map<std::pair<uint32_t, uint32_t>, ID3D11UnorderedAccessView*> m_uav_ranges;

private:
    // False when the range is the whole buffer; else the first element and element count.
    bool SubRange(uint32_t offset, uint32_t& size, uint32_t& first, uint32_t& count) const;
};

struct D3D11_index_buffer : NGL_index_buffer
{
    ~D3D11_index_buffer() override;

    ID3D11Buffer* m_buffer = nullptr;
    DXGI_FORMAT m_dxgi_format = DXGI_FORMAT_UNKNOWN;
};

bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data);
bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t index_count, const void* data);
bool GetVertexBufferContent(uint32_t buffer, NGL_resource_state state, std::vector<uint8_t>* data);

}  // namespace D3D11

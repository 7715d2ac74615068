/*
 * Creates, rebuilds and reads back the vertex, storage and index buffers that the instance keeps
 * in tables by id. The Gen functions refuse an unknown nonzero id, then hand the table a lambda
 * that fills the entry. Layouts with unordered access get a structured buffer with whole-buffer
 * views, from whose kept descriptions narrower range views are derived on demand; other layouts
 * get a plain vertex buffer. A failed creation there throws through Check, while the readback logs
 * its failures and returns false.
 */
#include "d3d11_buffers.h"

#include "d3d11_com.h"
#include "d3d11_instance.h"

namespace D3D11 {

namespace {

constexpr uint32_t kRestOfBuffer = 0xffffffffu;

template <typename Map>
void ReleaseRanges(Map& ranges)
{
    for (auto& entry : ranges)
        SafeRelease(entry.second);
    ranges.clear();
}

// Overwrites the caller's id, so a refused handle can't be mistaken for a live one, and returns
// false for the caller to pass straight on.
bool RefuseId(uint32_t& id, const char* text)
{
    NGL_log_callback("%s", text);
    id = NGL_REFUSED_ID;
    return false;
}

// Serves new and existing ids alike: what the entry held is released first, so filling an id again
// leaks nothing. SetLayout has to run before the size, stride and access flag are read below.
bool BuildVertexBuffer(D3D11_instance& instance, D3D11_vertex_buffer& buffer, const NGL_vertex_descriptor& layout,
                       uint32_t vertex_count, const void* data)
{
    buffer.Release();
    buffer.SetLayout(layout, vertex_count);
    // Direct3D ignores both pitches for buffers. With null data no initial data is passed at all,
    // and the contents start out undefined.
    const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(buffer.m_size);
    desc.Usage = D3D11_USAGE_DEFAULT;
    if (!buffer.m_unordered_access) {
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        Check(instance.m_device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer.m_vertex_buffer));
        return true;
    }
    // Direct3D doesn't allow a structured buffer to be bound as a vertex buffer, so BindForDraw
    // copies this one into a separate vertex buffer when it is drawn from.
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
    desc.MiscFlags = D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    desc.StructureByteStride = buffer.m_stride;
    Check(instance.m_device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer.m_storage_buffer));
    buffer.m_srv_desc = {};
    // Views of structured buffers need the unknown format, since the element size comes from the
    // buffer's stride. Ranges count elements, not bytes. The description is kept because RangeSRV
    // copies it and changes only the range.
    buffer.m_srv_desc.Format = DXGI_FORMAT_UNKNOWN;
    buffer.m_srv_desc.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
    buffer.m_srv_desc.Buffer.FirstElement = 0;
    buffer.m_srv_desc.Buffer.NumElements = vertex_count;
    Check(instance.m_device->CreateShaderResourceView(buffer.m_storage_buffer, &buffer.m_srv_desc, &buffer.m_srv));
    buffer.m_uav_desc = {};
    buffer.m_uav_desc.Format = DXGI_FORMAT_UNKNOWN;
    buffer.m_uav_desc.ViewDimension = D3D11_UAV_DIMENSION_BUFFER;
    // First element, element count and flags; zero flags mean no append or counter behaviour.
    buffer.m_uav_desc.Buffer = {0, vertex_count, 0};
    Check(instance.m_device->CreateUnorderedAccessView(buffer.m_storage_buffer, &buffer.m_uav_desc, &buffer.m_uav));
    return true;
}

}  // namespace

D3D11_vertex_buffer::~D3D11_vertex_buffer()
{
    Release();
}

void D3D11_vertex_buffer::Release()
{
    SafeRelease(m_vertex_buffer);
    SafeRelease(m_storage_buffer);
    SafeRelease(m_srv);
    SafeRelease(m_uav);
    // Range views are views of the released buffer: a rebuilt buffer makes its own.
    ReleaseRanges(m_srv_ranges);
    ReleaseRanges(m_uav_ranges);
}

bool D3D11_vertex_buffer::SubRange(uint32_t offset, uint32_t& size, uint32_t& first, uint32_t& count) const
{
    // Replaces the marker in the caller's variable too, so the range is cached under its real
    // size. With 1024 bytes, a stride of 16 and offset 256, size becomes 768, first 16 and count
    // 48.
    if (size == kRestOfBuffer)
        size = offset < m_size ? static_cast<uint32_t>(m_size - offset) : 0;
    // Here first and count stay unset; the callers return the whole-buffer view without reading
    // them.
    if (offset == 0 && size >= m_size)
        return false;
    first = m_stride ? offset / m_stride : 0;
    count = m_stride ? size / m_stride : 0;
    return true;
}

ID3D11ShaderResourceView* D3D11_vertex_buffer::RangeSRV(uint32_t offset, uint32_t size)
{
    uint32_t first = 0, count = 0;
    // A buffer without storage has no view, so null comes back. A returned view still belongs to
    // the buffer and lives until Release.
    if (!m_srv || !SubRange(offset, size, first, count))
        return m_srv;
    // The reference points into the map: a new key starts as null and the creation below writes
    // the view straight into its entry, so later calls with this range find it.
    ID3D11ShaderResourceView*& view = m_srv_ranges[{offset, size}];
    if (!view) {
        D3D11_SHADER_RESOURCE_VIEW_DESC desc = m_srv_desc;
        desc.Buffer.FirstElement = first;
        desc.Buffer.NumElements = count;
        Check(Instance()->m_device->CreateShaderResourceView(m_storage_buffer, &desc, &view));
    }
    return view;
}

ID3D11UnorderedAccessView* D3D11_vertex_buffer::RangeUAV(uint32_t offset, uint32_t size)
{
    uint32_t first = 0, count = 0;
    if (!m_uav || !SubRange(offset, size, first, count))
        return m_uav;
    ID3D11UnorderedAccessView*& view = m_uav_ranges[{offset, size}];
    if (!view) {
        D3D11_UNORDERED_ACCESS_VIEW_DESC desc = m_uav_desc;
        desc.Buffer.FirstElement = first;
        desc.Buffer.NumElements = count;
        Check(Instance()->m_device->CreateUnorderedAccessView(m_storage_buffer, &desc, &view));
    }
    return view;
}

D3D11_index_buffer::~D3D11_index_buffer()
{
    SafeRelease(m_buffer);
}

bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data)
{
    D3D11_instance& instance = *Instance();
    // Zero is the one id that may be absent from the table; it asks for a new entry.
    if (id != 0 && !instance.m_vertex_buffers.Find(id))
        return RefuseId(id, "vertex buffer index overflow");
    return instance.m_vertex_buffers.Generate(id, [&](D3D11_vertex_buffer& buffer) {
        return BuildVertexBuffer(instance, buffer, layout, vertex_count, data);
    });
}

bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t index_count, const void* data)
{
    D3D11_instance& instance = *Instance();
    if (id != 0 && !instance.m_index_buffers.Find(id))
        return RefuseId(id, "index buffer index overflow");
    return instance.m_index_buffers.Generate(id, [&](D3D11_index_buffer& buffer) {
        SafeRelease(buffer.m_buffer);
        buffer.m_format = format;
        buffer.m_count = index_count;
        // Stays 0 for an unknown format, which makes the byte width 0; 36 indices of 16 bits give
        // 72 bytes.
        uint32_t index_size = 0;
        if (format == NGL_R16_UINT) {
            buffer.m_dxgi_format = DXGI_FORMAT_R16_UINT;
            index_size = 2;
        } else if (format == NGL_R32_UINT) {
            buffer.m_dxgi_format = DXGI_FORMAT_R32_UINT;
            index_size = 4;
        } else {
            NGL_log_callback("DX11 - Unknown index buffer format: %d", static_cast<int>(format));
            buffer.m_dxgi_format = DXGI_FORMAT_UNKNOWN;
        }
        D3D11_BUFFER_DESC desc{};
        desc.ByteWidth = index_count * index_size;
        desc.Usage = D3D11_USAGE_DEFAULT;
        desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
        const D3D11_SUBRESOURCE_DATA initial{data, 0, 0};
        Check(instance.m_device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer.m_buffer));
        return true;
    });
}

bool GetVertexBufferContent(uint32_t id, NGL_resource_state, std::vector<uint8_t>* data)
{
    D3D11_instance& instance = *Instance();
    D3D11_vertex_buffer* buffer = instance.m_vertex_buffers.Find(id);
    if (!buffer) {
        NGL_log_callback("DX11 - GetVertexBufferContent: Invalid buffer id: %u", id);
        return false;
    }
    // Answered before any Direct3D call, because a buffer of zero bytes can't be created.
    if (buffer->m_size == 0) {
        data->clear();
        return true;
    }
    // The storage buffer comes first because the vertex buffer beside it is only a copy, refreshed
    // when drawn from, and may be out of date.
    ID3D11Buffer* source = buffer->m_storage_buffer ? buffer->m_storage_buffer : buffer->m_vertex_buffer;
    if (!source) {
        NGL_log_callback("DX11 - GetVertexBufferContent: Invalid buffer: %u", id);
        return false;
    }
    // The CPU can't map a default-usage buffer, so the content goes through a staging buffer.
    // CopyResource demands equal sizes, hence the same byte width.
    D3D11_BUFFER_DESC desc{};
    desc.ByteWidth = static_cast<UINT>(buffer->m_size);
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Buffer* staging = nullptr;
    if (FAILED(instance.m_device->CreateBuffer(&desc, nullptr, &staging))) {
        NGL_log_callback("DX11 - GetVertexBufferContent: Can not create staging buffer!");
        return false;
    }
    instance.m_context->CopyResource(staging, source);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Without the do-not-wait flag this blocks until the GPU has finished the copy.
    if (FAILED(instance.m_context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        NGL_log_callback("DX11 - GetVertexBufferContent: Can not map staging buffer!");
        staging->Release();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(mapped.pData);
    data->assign(bytes, bytes + buffer->m_size);
    instance.m_context->Unmap(staging, 0);
    staging->Release();
    return true;
}

}  // namespace D3D11

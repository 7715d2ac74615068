// D3D12_resource_manager: every texture, vertex buffer and index buffer of the back end, with the
// descriptors of their views, the sampler cache, texture 0 and the synchronous uploads and
// read-backs through the upload context. A rebuilt resource's previous resource and descriptors
// are released once every command buffer that could name them has been submitted and the GPU
// has passed its fence.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "d3d12_buffers.h"
#include "d3d12_com.h"
#include "d3d12_texture.h"
#include "ngl/ngl_descriptors.h"

namespace D3D12_backend {

class D3D12_backend;
class D3D12_command_context;
class D3D12_descriptor_heap;
struct D3D12_descriptor_heaps;

class D3D12_resource_manager
{
public:
    // Creates texture 0: a null view and the point sampler at the first indices of the heaps.
    explicit D3D12_resource_manager(D3D12_backend& backend);
    ~D3D12_resource_manager();
    D3D12_resource_manager(const D3D12_resource_manager&) = delete;
    D3D12_resource_manager& operator=(const D3D12_resource_manager&) = delete;

    // Resource creation failures raise; refusals return false and, for bad calls, set the id to
    // 0xbadf00d. The pixel data holds one vector per image and mip level, mip level by mip level,
    // within a level layer by layer and face by face.
    bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, const std::vector<std::vector<uint8_t>>* data);
    bool GetTextureContent(uint32_t id, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                           NGL_resource_state state, uint32_t* width, uint32_t* height, std::vector<uint8_t>* data);
    bool GenVertexBuffer(uint32_t& id, const NGL_vertex_descriptor& layout, uint32_t vertex_count, const void* data);
    bool GenIndexBuffer(uint32_t& id, NGL_format format, uint32_t index_count, const void* data);

    // Null for an id that names nothing.
    D3D12_texture* Texture(uint32_t id) const;
    D3D12_vertex_buffer* VertexBuffer(uint32_t id) const;
    D3D12_index_buffer* IndexBuffer(uint32_t id) const;
    uint32_t TextureCount() const { return static_cast<uint32_t>(m_textures.size()); }

    // A new view at the next global_view_heap index; kNoDescriptor when the heap is full.
    uint32_t CreateSRV(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC& desc);
    uint32_t CreateUAV(ID3D12Resource* resource, const D3D12_UNORDERED_ACCESS_VIEW_DESC& desc);
    // Releases what was retired and is no longer in use.
    void ReleaseRetired();
    size_t RetiredCount() const { return m_retired.size(); }
    size_t SamplerCacheSize() const { return m_sampler_cache.size(); }

private:
    struct SamplerKey
    {
        std::array<uint8_t, sizeof(D3D12_SAMPLER_DESC)> m_bytes;
        bool operator<(const SamplerKey& other) const { return m_bytes < other.m_bytes; }
    };
    struct Retired
    {
        bool m_tagged = false;
        uint64_t m_fence_value = 0;
        ComPtr<ID3D12Resource> m_resource;
        std::vector<std::pair<D3D12_descriptor_heap*, uint32_t>> m_descriptors;
    };

    void CreateTexture0();
    bool CheckTextureData(const D3D12_texture& texture, const std::vector<std::vector<uint8_t>>& data) const;
    void UploadTexture(D3D12_texture& texture, const std::vector<std::vector<uint8_t>>& data);
    bool CreateTextureViews(D3D12_texture& texture);
    uint32_t SamplerIndex(const D3D12_SAMPLER_DESC& desc);
    ComPtr<ID3D12Resource> CreateBuffer(uint64_t size, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_FLAGS flags,
                                        D3D12_RESOURCE_STATES state);
    void UploadBuffer(D3D12_resource& buffer, const void* data, uint64_t size, D3D12_RESOURCE_STATES final_state);
    // Queues the record's resource and descriptors for release and empties them from the record.
    void RetireTexture(D3D12_texture& texture);
    void RetireVertexBuffer(D3D12_vertex_buffer& buffer);
    void Retire(ComPtr<ID3D12Resource> resource, std::vector<std::pair<D3D12_descriptor_heap*, uint32_t>> descriptors);
    bool CommandBuffersOpen() const;

    D3D12_backend& m_backend;
    D3D12_descriptor_heaps& m_heaps;
    std::map<SamplerKey, uint32_t> m_sampler_cache;
    std::vector<std::unique_ptr<D3D12_vertex_buffer>> m_vertex_buffers;
    std::vector<std::unique_ptr<D3D12_index_buffer>> m_index_buffers;
    std::vector<std::unique_ptr<D3D12_texture>> m_textures;
    std::deque<Retired> m_retired;
};

// Bits per pixel and block size of a texture format; false (with the log line) for a format
// without an entry.
bool D3D12_TextureFormatLayout(NGL_format format, uint32_t& bits_per_pixel, uint32_t& block_width,
                               uint32_t& block_height);

}  // namespace D3D12_backend

// GenTexture and GetTextureContent of the resource manager.
#include <algorithm>
#include <cstring>

#include "d3d12_backend.h"
#include "d3d12_barriers.h"
#include "d3d12_conversions.h"
#include "d3d12_resource_manager.h"
#include "d3d12_system_buffers.h"
#include "ngl/ngl_ids.h"
#include "ngl/ngl_table.h"

// After the back end's headers: it needs the COM base they bring.
#include <directx/d3dx12.h>

namespace D3D12_backend {

// For block formats the value returned in bits_per_pixel is the size of a whole block, so DXT1
// gives 64 with 4 by 4 blocks. Three-channel formats report the four-channel texel they are stored
// as: NGL_R8_G8_B8_UNORM gives 32, not 24. Code that needs the size of the caller's own data must
// go through SourceSize instead.
bool D3D12_TextureFormatLayout(NGL_format format, uint32_t& bits_per_pixel, uint32_t& block_width, uint32_t& block_height)
{
    // Set before the switch so that an unsupported format still leaves non-zero block sizes, by
    // which RowPitch and SlicePitch divide.
    block_width = block_height = 1;
    switch (format) {
    case NGL_R8_UNORM: bits_per_pixel = 8; return true;
    case NGL_R16_FLOAT: bits_per_pixel = 16; return true;
    case NGL_R8_G8_B8_UNORM:
    case NGL_R8_G8_B8_SRGB:
    case NGL_R8_G8_B8_A8_UNORM:
    case NGL_R8_G8_B8_A8_SRGB:
    case NGL_R10_G10_B10_A2_UNORM:
    case NGL_R32_FLOAT:
    case NGL_R16_G16_FLOAT:
    case NGL_R11_G11_B10_FLOAT:
    case NGL_R9_G9_B9_E5_SHAREDEXP:
    case NGL_D16_UNORM:
    case NGL_D24_UNORM: bits_per_pixel = 32; return true;
    case NGL_R16_G16_B16_FLOAT:
    case NGL_R16_G16_B16_A16_FLOAT: bits_per_pixel = 64; return true;
    case NGL_DXT1_RGB:
    case NGL_DXT1_RGBA:
    case NGL_DXT1_SRGB:
    case NGL_DXT1_SRGB_A:
        bits_per_pixel = 64;
        block_width = block_height = 4;
        return true;
    case NGL_R32_G32_B32_FLOAT:
    case NGL_R32_G32_B32_A32_FLOAT: bits_per_pixel = 128; return true;
    case NGL_DXT5_RGBA:
    case NGL_DXT5_SRGB_A:
        bits_per_pixel = 128;
        block_width = block_height = 4;
        return true;
    default:
        // Zero bits is the mark of failure that outlives this call: SetDescriptor drops the return
        // value, and GenTexture later refuses a record whose m_bits_per_pixel is 0.
        bits_per_pixel = 0;
        NGL_log_callback("DX12: Unsupported texture format: %d\n", static_cast<int>(format));
        return false;
    }
}

namespace {

// Bytes one pixel of the caller's data takes where the stored texel is wider: three channels.
uint32_t SourcePixelBytes(NGL_format format)
{
    switch (format) {
    case NGL_R8_G8_B8_UNORM:
    case NGL_R8_G8_B8_SRGB: return 3;
    case NGL_R16_G16_B16_FLOAT: return 6;
    case NGL_R32_G32_B32_FLOAT: return 12;
    // Zero means that the caller's data already has the stored layout, so SourceSize falls back to
    // SlicePitch.
    default: return 0;
    }
}

uint32_t LevelSize(uint32_t size, uint32_t level)
{
    // A side never shrinks below one texel: an 8 by 2 texture has levels of 8 by 2, 4 by 1, 2 by 1
    // and 1 by 1.
    return std::max<uint32_t>(1, size >> level);
}

uint64_t RowPitch(const D3D12_texture& texture, uint32_t level)
{
    // Rounds up to whole blocks, because a partly covered block is stored in full. A DXT1 level 10
    // texels wide takes (10 + 3) / 4 = 3 blocks, and 3 * 64 / 8 = 24 bytes a row. With 1 by 1
    // blocks this is simply width times texel size, without any alignment padding.
    const uint32_t blocks = (LevelSize(texture.m_width, level) + texture.m_block_width - 1) / texture.m_block_width;
    return uint64_t{blocks} * texture.m_bits_per_pixel / 8;
}

uint64_t SlicePitch(const D3D12_texture& texture, uint32_t level)
{
    // Counts rows of blocks, not of texels: a 10 by 10 DXT1 level has 3 rows of 24 bytes, 72 in
    // all.
    const uint32_t rows = (LevelSize(texture.m_height, level) + texture.m_block_height - 1) / texture.m_block_height;
    return rows * RowPitch(texture, level);
}

// Bytes the caller must give for one image of the level.
uint64_t SourceSize(const D3D12_texture& texture, uint32_t level)
{
    const uint32_t pixel = SourcePixelBytes(texture.m_descriptor.m_format);
    if (pixel == 0)
        return SlicePitch(texture, level);
    // Three-channel data is expected tightly packed. A 5 by 5 NGL_R8_G8_B8_UNORM image needs 5 * 5
    // * 3 = 75 bytes, while its stored form takes 100.
    return uint64_t{LevelSize(texture.m_width, level)} * LevelSize(texture.m_height, level) * pixel;
}

// Three-channel float data widened to four channels with alpha 1; 8-bit data with alpha 255.
const void* WidenToFourChannels(const std::vector<uint8_t>& data, NGL_format format, uint32_t width, uint32_t height,
                                std::vector<std::vector<uint8_t>>& temporaries)
{
    // Bytes per channel for the two float formats widened here; every other format gets 0 and is
    // passed on to D3D12_ExpandRGBToRGBA. The copy below does not check the length of data, so
    // CheckTextureData must have accepted it first.
    const size_t channel = format == NGL_R32_G32_B32_FLOAT ? 4 : format == NGL_R16_G16_B16_FLOAT ? 2 : 0;
    if (channel == 0)
        return D3D12_ExpandRGBToRGBA(data.data(), format, width, height, temporaries);
    static constexpr uint8_t kOneFloat[4] = {0x00, 0x00, 0x80, 0x3f};
    static constexpr uint8_t kOneHalf[2] = {0x00, 0x3c};
    const size_t pixels = size_t{width} * height;
    std::vector<uint8_t> wide(pixels * 4 * channel);
    for (size_t i = 0; i < pixels; ++i) {
        // With 4-byte channels, pixel 1 is read from byte 12 and written to byte 16, and its alpha
        // goes to byte 28.
        std::memcpy(&wide[i * 4 * channel], &data[i * 3 * channel], 3 * channel);
        std::memcpy(&wide[i * 4 * channel + 3 * channel], channel == 4 ? kOneFloat : kOneHalf, channel);
    }
    // The returned pointer stays good while later images are added: when the outer vector grows it
    // moves the inner vectors, and a moved vector keeps its heap block. Clearing or destroying
    // temporaries ends its life.
    temporaries.push_back(std::move(wide));
    return temporaries.back().data();
}

void SetDescriptor(D3D12_texture& texture, const NGL_texture_descriptor& descriptor)
{
    texture.m_descriptor = descriptor;
    texture.m_type = static_cast<uint32_t>(descriptor.m_type);
    texture.m_width = descriptor.m_width;
    texture.m_height = descriptor.m_height;
    texture.m_is_renderable = descriptor.m_is_renderable;
    texture.m_format = D3D12_ConvertTextureFormat(descriptor.m_format);
    // The result is not tested here; a failure shows as zero bits per pixel, which GenTexture
    // checks before it touches the stored record.
    D3D12_TextureFormatLayout(descriptor.m_format, texture.m_bits_per_pixel, texture.m_block_width, texture.m_block_height);
    texture.m_is_color = descriptor.m_format != NGL_D16_UNORM && descriptor.m_format != NGL_D24_UNORM;
    texture.m_clear_value.reset();
    if (!descriptor.m_is_renderable)
        return;
    D3D12_CLEAR_VALUE clear{};
    if (texture.m_is_color) {
        clear.Format = texture.m_format;
        std::memcpy(clear.Color, descriptor.m_clear_value, sizeof clear.Color);
    } else {
        // A clear value must name a typed format that a view can use, so a depth texture takes the
        // format of its depth view rather than that of the resource. The first two floats of the
        // caller's clear value then serve as depth and stencil.
        clear.Format = D3D12_GetDepthViewFormat(texture.m_format);
        clear.DepthStencil.Depth = descriptor.m_clear_value[0];
        clear.DepthStencil.Stencil = static_cast<UINT8>(descriptor.m_clear_value[1]);
    }
    texture.m_clear_value = clear;
}

// Faces, layers, mip levels and subresources for the descriptor and the number of data levels.
void ComputeLayout(D3D12_texture& texture, const NGL_texture_descriptor& descriptor, size_t data_levels)
{
    // Expects SetDescriptor to have run already. The counts set here drive everything that
    // follows: the number of data vectors required, the subresource numbering and the sizes of the
    // view index lists.
    texture.m_faces = 1;
    texture.m_layers = 1;
    texture.m_slices = 1;
    switch (descriptor.m_type) {
    case NGL_TEXTURE_2D:
    case NGL_RENDER_BUFFER: break;
    case NGL_TEXTURE_CUBE: texture.m_faces = 6; break;
    case NGL_TEXTURE_2D_ARRAY: texture.m_layers = std::max<uint32_t>(1, descriptor.m_num_array); break;
    default: NGL_log_callback("DX12: Unsupported texture type: %d\n", static_cast<int>(descriptor.m_type)); break;
    }
    // A requested count of 0 becomes one level. Without data the requested number of levels is
    // kept, since there is nothing to measure it against.
    texture.m_levels = std::max<uint32_t>(1, descriptor.m_num_levels);
    // Too few vectors for even one level are refused later, without this message.
    if (texture.m_levels > 1 && data_levels > 0 && data_levels / texture.ImageCount() < texture.m_levels) {
        // The texture falls back to its top level instead of a shorter chain. A cube asking for 4
        // levels with 12 vectors has 12 / 6 = 2 complete levels, so it keeps 1; CheckTextureData
        // then asks for 6 vectors and the other 6 are ignored.
        NGL_log_callback("DX12 - Texture data does not contain enough mipmap levels! Mipmapping won't be used!");
        texture.m_levels = 1;
    }
}

D3D12_RESOURCE_STATES InitialState(const NGL_texture_descriptor& descriptor, bool is_color)
{
    // Unordered access wins over renderable when a descriptor asks for both. The result is the
    // state the resource is created in and the one UploadTexture returns it to, so it has to agree
    // with what callers name as the first source state in their barriers.
    NGL_resource_state state = NGL_SHADER_RESOURCE;
    if (descriptor.m_unordered_access)
        state = NGL_COMPUTE_SHADER_UNORDERED_ACCESS;
    else if (descriptor.m_is_renderable)
        state = is_color ? NGL_COLOR_ATTACHMENT : NGL_DEPTH_ATTACHMENT;
    return D3D12_ConvertResourceState(state);
}

}  // namespace

bool D3D12_resource_manager::CheckTextureData(const D3D12_texture& texture, const std::vector<std::vector<uint8_t>>& data) const
{
    const uint32_t images = texture.ImageCount();
    // More vectors than needed are accepted, which ComputeLayout relies on when it drops the mip
    // chain.
    if (data.size() < size_t{images} * texture.m_levels) {
        NGL_log_callback("DX12 - Texture data has %u images, %u needed: %s", static_cast<unsigned>(data.size()),
                         images * texture.m_levels, texture.m_descriptor.m_name.c_str());
        return false;
    }
    // The caller's vectors are ordered level by level, with all images of a level together. For a
    // cube, k = 8 is level 8 / 6 = 1, face 2. UploadTexture walks the data in the same order.
    for (uint32_t k = 0; k < images * texture.m_levels; ++k) {
        if (data[k].size() < SourceSize(texture, k / images)) {
            NGL_log_callback("DX12 - Texture data of level %u is too short: %s", k / images, texture.m_descriptor.m_name.c_str());
            return false;
        }
    }
    return true;
}

// An id of 0 asks for a new texture and receives the next index of m_textures; another id rebuilds
// that record in place. The refusals overwrite id with NGL_REFUSED_ID, so a caller that still
// needs the old id after a refused rebuild must keep its own copy.
bool D3D12_resource_manager::GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor,
                                        const std::vector<std::vector<uint8_t>>* data)
{
    ReleaseRetired();
    if (descriptor.m_is_renderable && data) {
        NGL_log_callback("DX12 - Illegal texture!");
        id = NGL_REFUSED_ID;
        return false;
    }
    if (id != 0 && id >= m_textures.size()) {
        NGL_log_callback("DX12 - Illegal texture id: %d", static_cast<int>(id));
        id = NGL_REFUSED_ID;
        return false;
    }

    // The new layout is checked against the data before anything of the record changes.
    auto texture = std::make_unique<D3D12_texture>();
    SetDescriptor(*texture, descriptor);
    ComputeLayout(*texture, descriptor, data ? data->size() : 0);
    // A format or type without a Direct3D 12 resource (both logged above) cannot be created.
    if (texture->m_format == DXGI_FORMAT_UNKNOWN || texture->m_bits_per_pixel == 0 || descriptor.m_type > NGL_RENDER_BUFFER) {
        id = NGL_REFUSED_ID;
        return false;
    }
    if (data && !CheckTextureData(*texture, *data)) {
        id = NGL_REFUSED_ID;
        return false;
    }
    // Both the record and the caller's descriptor get the level count really used, which can be
    // lower than requested. The resource description below is made from this descriptor and must
    // agree with m_levels.
    texture->m_descriptor.m_num_levels = texture->m_levels;
    descriptor.m_num_levels = texture->m_levels;

    // A rebuild keeps the record, which others may point to.
    if (id == 0) {
        id = static_cast<uint32_t>(m_textures.size());
        m_textures.push_back(std::move(texture));
    } else {
        // Retirement has to come before the assignment, which overwrites the old resource pointer
        // and all the old view indices.
        RetireTexture(*m_textures[id]);
        *m_textures[id] = std::move(*texture);
    }
    D3D12_texture& record = *m_textures[id];
    record.m_id = id;

    const D3D12_RESOURCE_STATES initial = InitialState(descriptor, record.m_is_color);
    // The tracked state must equal the creation state, since the next barrier on this texture
    // takes it as its starting point.
    record.m_state = initial;
    const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC desc;
    D3D12_MakeTextureResourceDesc(record, descriptor, desc);
    // Direct3D 12 accepts an optimized clear value just for render-target and depth-stencil
    // resources; m_clear_value is filled for renderable textures alone, so the others pass null.
    ThrowIfFailed(m_backend.m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, initial,
                                                              record.m_clear_value ? &*record.m_clear_value : nullptr,
                                                              IID_PPV_ARGS(&record.m_resource)));
    if (!record.m_is_renderable && data)
        UploadTexture(record, *data);
    // False here means that some view got no descriptor. Unlike the refusals above, id then still
    // names the created texture, with kNoDescriptor or a missing entry where a view failed.
    const bool viewed = CreateTextureViews(record);
    ReleaseRetired();
    return viewed;
}

// Blocks until the GPU has finished the copy. Expects data that passed CheckTextureData, and a
// texture whose m_state is its real state.
void D3D12_resource_manager::UploadTexture(D3D12_texture& texture, const std::vector<std::vector<uint8_t>>& data)
{
    const uint32_t subresources = texture.SubresourceCount();
    const D3D12_RESOURCE_DESC desc = texture.m_resource->GetDesc();
    UINT64 total = 0;
    // Asks just for the total: the upload buffer must hold all subresources with the row and
    // placement alignment of Direct3D 12, which is more than the sum of the packed sizes.
    m_backend.m_device->GetCopyableFootprints(&desc, 0, subresources, 0, nullptr, nullptr, nullptr, &total);
    ComPtr<ID3D12Resource> upload = CreateBuffer(total, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_FLAG_NONE, D3D12_RESOURCE_STATE_GENERIC_READ);

    std::vector<std::vector<uint8_t>> temporaries;  // widened data, alive until the copy is recorded
    std::vector<D3D12_SUBRESOURCE_DATA> sources(subresources);
    const uint32_t images = texture.ImageCount();
    for (uint32_t k = 0; k < images * texture.m_levels; ++k) {
        const uint32_t level = k / images;
        const uint32_t image = k % images;
        // Direct3D 12 numbers subresources image by image with the levels running fastest, while
        // the data runs level by level. For a cube of 3 levels, k = 8 is level 1 of face 2 and
        // lands in subresource 2 * 3 + 1 = 7.
        const uint32_t subresource = image * texture.m_levels + level;
        D3D12_SUBRESOURCE_DATA& source = sources[subresource];
        source.pData = WidenToFourChannels(data[k], texture.m_descriptor.m_format, LevelSize(texture.m_width, level),
                                           LevelSize(texture.m_height, level), temporaries);
        // The pitches describe the data after widening: an 8 texel wide NGL_R8_G8_B8_UNORM level
        // has 32 bytes a row here, not 24.
        source.RowPitch = static_cast<LONG_PTR>(RowPitch(texture, level));
        source.SlicePitch = static_cast<LONG_PTR>(SlicePitch(texture, level));
    }

    D3D12_command_context& context = *m_backend.m_upload_context;
    // Read before the first barrier, which changes m_state; the second barrier uses this copy to
    // bring the texture back.
    const D3D12_RESOURCE_STATES initial = texture.m_state;
    context.Begin();
    AddTextureBarrier(context, &texture, D3D12_RESOURCE_STATE_COPY_DEST);
    UpdateSubresources(context.List(), texture.m_resource.Get(), upload.Get(), 0, 0, subresources, sources.data());
    AddTextureBarrier(context, &texture, initial);
    const uint64_t fence_value = context.ExecuteNow();
    context.Retire(fence_value);
    // The upload buffer is a local and is released on return, so the copy must have completed by
    // then. The wait also leaves the shared upload context idle for its next user.
    m_backend.m_queue->Wait(fence_value);
}

// Expects a record with empty index lists, as GenTexture supplies. A failed allocation does not
// stop the work: the remaining views are still made and the result becomes false.
bool D3D12_resource_manager::CreateTextureViews(D3D12_texture& texture)
{
    ID3D12Device* device = m_backend.m_device.Get();
    ID3D12Resource* resource = texture.m_resource.Get();
    const uint32_t subresources = texture.SubresourceCount();
    bool complete = true;
    if (texture.m_type != NGL_RENDER_BUFFER) {
        D3D12_SAMPLER_DESC sampler;
        D3D12_MakeSamplerDesc(texture.m_descriptor, false, sampler);
        const uint32_t sampler_index = SamplerIndex(sampler);
        if (sampler_index != kNoDescriptor)
            texture.m_sampler_indices.push_back(sampler_index);
        D3D12_SHADER_RESOURCE_VIEW_DESC view;
        D3D12_MakeSRVDesc(texture, view);
        texture.m_view_index = CreateSRV(resource, view);
        complete = sampler_index != kNoDescriptor && texture.m_view_index != kNoDescriptor;
        // A texture with a single subresource leaves this list empty, since the whole-texture view
        // already covers it.
        if (subresources > 1) {
            texture.m_subresource_view_indices.assign(subresources, kNoDescriptor);
            for (uint32_t s = 0; s < subresources; ++s) {
                D3D12_MakeSubresourceSRVDesc(texture, s, view);
                texture.m_subresource_view_indices[s] = CreateSRV(resource, view);
                complete = complete && texture.m_subresource_view_indices[s] != kNoDescriptor;
            }
        }
    }
    if (texture.m_descriptor.m_unordered_access) {
        // The zeroed description selects mip level 0, so the other levels are out of reach through
        // this view.
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        view.Format = texture.m_format;
        view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        texture.m_uav_index = CreateUAV(resource, view);
        complete = complete && texture.m_uav_index != kNoDescriptor;
    }
    if (!texture.m_is_renderable)
        return complete;

    if (texture.m_is_color) {
        texture.m_rtv_indices.assign(subresources, kNoDescriptor);
    } else {
        texture.m_dsv_indices.assign(size_t{2} * subresources, kNoDescriptor);
    }
    // Depth textures take two passes, the first for writable views and the second for read-only
    // depth; color textures take one.
    for (uint32_t variant = 0; variant < (texture.m_is_color ? 1u : 2u); ++variant) {
        for (uint32_t level = 0; level < texture.m_levels; ++level) {
            for (uint32_t layer = 0; layer < texture.m_layers; ++layer) {
                for (uint32_t face = 0; face < texture.m_faces; ++face) {
                    const uint32_t subresource = texture.Subresource(level, layer, face);
                    // Views address array slices, and a cube counts as six of them, so layer and
                    // face fold into one number.
                    const uint32_t slice = layer * texture.m_faces + face;
                    uint32_t index = 0;
                    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
                    if (texture.m_is_color) {
                        if (!m_heaps.m_color_attachment_heap.Allocate(index, handle)) {
                            complete = false;
                            // The list entry keeps the kNoDescriptor it was assigned above, so a
                            // missing view can be told from a real index.
                            continue;
                        }
                        D3D12_RENDER_TARGET_VIEW_DESC view;
                        D3D12_MakeRTVDesc(texture, level, slice, view);
                        device->CreateRenderTargetView(resource, &view, handle);
                        texture.m_rtv_indices[subresource] = index;
                    } else {
                        if (!m_heaps.m_depth_attachment_heap.Allocate(index, handle)) {
                            complete = false;
                            continue;
                        }
                        D3D12_DEPTH_STENCIL_VIEW_DESC view;
                        D3D12_MakeDSVDesc(texture, level, slice, variant == 0 ? D3D12_DSV_FLAG_NONE : D3D12_DSV_FLAG_READ_ONLY_DEPTH, view);
                        device->CreateDepthStencilView(resource, &view, handle);
                        // The two variants of a subresource sit side by side: subresource 3 has
                        // its writable view at entry 6 and its read-only one at entry 7.
                        texture.m_dsv_indices[variant + size_t{2} * subresource] = index;
                    }
                }
            }
        }
    }
    return complete;
}

bool D3D12_resource_manager::GetTextureContent(uint32_t id, uint32_t level, uint32_t layer, uint32_t face, NGL_format format,
                                               NGL_resource_state state, uint32_t* width, uint32_t* height,
                                               std::vector<uint8_t>* data)
{
    if (format != NGL_R8_G8_B8_UNORM && format != NGL_R8_G8_B8_A8_UNORM) {
        NGL_log_callback("DX11 - GetTextureContent: Requested format is not NGL_R8_G8_B8_UNORM or NGL_R8_G8_B8_A8_UNORM !");
        return false;
    }
    D3D12_texture* texture = nullptr;
    uint32_t subresource = 0;
    if (id == 0) {
        // Id 0 stands for the current back buffer. Level, layer, face and state are ignored for
        // it: subresource 0 is read and the tracked state is trusted as it is.
        texture = &m_backend.m_system_buffers->CurrentBackBuffer();
    } else {
        texture = Texture(id);
        if (!texture || !texture->m_resource) {
            NGL_log_callback("DX12 - GetTextureContent: texture id %u names no texture", id);
            return false;
        }
        if (level >= texture->m_levels || layer >= texture->m_layers || face >= texture->m_faces) {
            NGL_log_callback("DX12 - GetTextureContent: texture %u has no level %u, layer %u, face %u", id, level, layer, face);
            return false;
        }
        subresource = texture->Subresource(level, layer, face);
        // The caller's state replaces the tracked one, because Barrier moves textures without
        // updating m_state. It must be the state the texture is really in, or the first barrier
        // below starts from the wrong one.
        texture->m_state = D3D12_ConvertResourceState(state);
    }

    const D3D12_RESOURCE_DESC desc = texture->m_resource->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT rows = 0;
    UINT64 row_size = 0, total = 0;
    m_backend.m_device->GetCopyableFootprints(&desc, subresource, 1, 0, &footprint, &rows, &row_size, &total);
    // Pixels are read as four bytes each: other texel sizes would read past the rows.
    if (row_size != uint64_t{footprint.Footprint.Width} * 4) {
        NGL_log_callback("DX12 - GetTextureContent: texture %u does not have 32-bit pixels", id);
        return false;
    }
    const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_READBACK, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC buffer_desc;
    D3D12_MakeBufferDesc(total, buffer_desc);
    ComPtr<ID3D12Resource> readback;
    // A readback heap requires its buffer to be created in the copy destination state. Failure is
    // reported by the result here, not raised as in GenTexture.
    if (FAILED(m_backend.m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &buffer_desc, D3D12_RESOURCE_STATE_COPY_DEST,
                                                           nullptr, IID_PPV_ARGS(&readback))))
        return false;

    D3D12_command_context& context = *m_backend.m_upload_context;
    const D3D12_RESOURCE_STATES previous = texture->m_state;
    context.Begin();
    // Just the subresource being read is moved, and the second barrier returns it to its former
    // state together with the tracked m_state.
    AddResourceBarrier(context, texture, subresource, D3D12_RESOURCE_STATE_COPY_SOURCE);
    const CD3DX12_TEXTURE_COPY_LOCATION destination(readback.Get(), footprint);
    const CD3DX12_TEXTURE_COPY_LOCATION source(texture->m_resource.Get(), subresource);
    context.List()->CopyTextureRegion(&destination, 0, 0, 0, &source, nullptr);
    AddResourceBarrier(context, texture, subresource, previous);
    const uint64_t fence_value = context.ExecuteNow();
    context.Retire(fence_value);
    // Mapping does not wait for the GPU, so without this the rows could be read before the copy
    // has filled them.
    m_backend.m_queue->Wait(fence_value);

    uint8_t* mapped = nullptr;
    if (FAILED(readback->Map(0, nullptr, reinterpret_cast<void**>(&mapped))))
        return false;
    const uint32_t out_width = footprint.Footprint.Width;
    const uint32_t out_height = footprint.Footprint.Height;
    const uint32_t pixel = format == NGL_R8_G8_B8_UNORM ? 3 : 4;
    data->resize(size_t{out_width} * out_height * pixel);
    uint8_t* out = data->data();
    // Rows are written bottom up: the last row of the texture becomes the first of the output.
    // Testing before the decrement lets the unsigned counter cover row 0 and stop there.
    for (uint32_t r = out_height; r-- > 0;) {
        // Rows in the buffer are padded to 256 bytes, so a row of 8 four-byte pixels holds 32
        // bytes of data but the next starts 256 bytes on. The output is packed without gaps.
        const uint8_t* row = mapped + footprint.Offset + size_t{r} * footprint.Footprint.RowPitch;
        for (uint32_t c = 0; c < out_width; ++c, out += pixel) {
            const uint8_t* texel = row + size_t{c} * 4;
            std::memcpy(out, texel, 3);
            // Alpha is always written as opaque; the stored alpha is not passed on.
            if (pixel == 4)
                out[3] = 255;
        }
    }
    readback->Unmap(0, nullptr);
    *width = out_width;
    *height = out_height;
    return true;
}

}  // namespace D3D12_backend

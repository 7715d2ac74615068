/*
 * Creates, rebuilds, resizes and reads back textures together with the views that bind them.
 * GenTexture and ResizeTexture both go through Generate, which refuses bad requests before
 * touching a stored texture, then releases the old objects and has Build prepare the data and
 * create the resource, and CreateViews the views. Views and subresources share one index, level +
 * layer * levels, which ViewIndex computes. Because jobs hold on to views, both entry points
 * rebuild the affected jobs after a change. GetTextureContent stands apart and copies through a
 * staging texture.
 */
#include "d3d11_textures.h"

#include <algorithm>
#include <set>

#include "d3d11_com.h"
#include "d3d11_instance.h"

namespace D3D11 {

namespace {

// The largest 2D texture side at Direct3D feature level 11; Generate accepts exactly this size and
// refuses anything above it.
constexpr uint32_t kMaxTextureSize = 16384;

bool IsDepthFormat(int32_t format)
{
    return format == NGL_D16_UNORM || format == NGL_D24_UNORM;
}

// The depth-stencil view format and the readable shader-resource format of a typeless depth format.
DXGI_FORMAT DepthViewFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R24G8_TYPELESS ? DXGI_FORMAT_D24_UNORM_S8_UINT : DXGI_FORMAT_D16_UNORM;
}

// Everything but R24G8 is taken as 16-bit depth, which holds because TextureFormat maps the depth
// formats to just two typeless ones. The X8 format exposes the 24 depth bits and hides the stencil
// bits.
DXGI_FORMAT DepthReadFormat(DXGI_FORMAT format)
{
    return format == DXGI_FORMAT_R24G8_TYPELESS ? DXGI_FORMAT_R24_UNORM_X8_TYPELESS : DXGI_FORMAT_R16_UNORM;
}

// Array slices of the resource: a cube has its six faces, an array at least one slice even when
// its count is 0, and every other type exactly one.
uint32_t LayerCount(const NGL_texture_descriptor& descriptor)
{
    switch (descriptor.m_type) {
    case NGL_TEXTURE_CUBE: return 6;
    case NGL_TEXTURE_2D_ARRAY: return std::max(1u, descriptor.m_num_array);
    default: return 1;
    }
}

// Returns false so that a check can log, mark the id and leave in one statement. The id is
// overwritten even when it named an existing texture, so a caller that still needs it must keep a
// copy.
bool Refuse(uint32_t& id, const char* text)
{
    NGL_log_callback("%s", text);
    id = NGL_REFUSED_ID;
    return false;
}

// Bytes of a row (of blocks) and of a whole level.
void Pitches(uint32_t width, uint32_t height, uint32_t level, uint32_t bits, bool is_block, uint32_t& row,
             uint32_t& slice)
{
    // For block formats the bit count is per 4 x 4 block, otherwise per pixel. A 10 x 10 level at
    // 64 bits a block has (10 + 3) / 4 = 3 columns and 3 rows, so a row is 3 * 64 / 8 = 24 bytes
    // and the level 72.
    const uint32_t block = is_block ? 4 : 1;
    // Small levels shift down to 0, and the minimum of 1 keeps one column or block: width 10 at
    // level 4 is 0 but still occupies one.
    const uint32_t columns = std::max(1u, ((width >> level) + block - 1) / block);
    const uint32_t rows = std::max(1u, ((height >> level) + block - 1) / block);
    row = bits * columns / 8;
    slice = row * rows;
}

// RGB at 3 bytes a pixel to RGBA with alpha 255.
std::vector<uint8_t> WidenRgb(const std::vector<uint8_t>& rgb, uint32_t pixels)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(pixels) * 4);
    // The second condition stops at the last complete triple, so short input leaves the remaining
    // pixels zero instead of reading past the end.
    for (uint32_t i = 0; i < pixels && i * 3 + 2 < rgb.size(); ++i) {
        rgba[i * 4 + 0] = rgb[i * 3 + 0];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

// Levels must be at least 1, because the top LOD is levels - 1 in unsigned arithmetic. Build
// guarantees this.
D3D11_SAMPLER_DESC SamplerDesc(const NGL_texture_descriptor& descriptor, uint32_t levels)
{
    D3D11_SAMPLER_DESC desc{};
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    switch (descriptor.m_filter) {
    // Filters 0 and 2 both mean point sampling. An unsupported filter is logged and keeps point
    // sampling too.
    case 0: case 2: break;
    case 1: desc.Filter = D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT; break;
    case 3: desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR; break;
    case 4:
        desc.Filter = D3D11_FILTER_ANISOTROPIC;
        desc.MaxAnisotropy = 4;
        break;
    default:
        NGL_log_callback("DX11 - Unsupported texture filter: %d, %s", static_cast<int>(descriptor.m_filter),
                         descriptor.m_name.c_str());
    }
    // Mode 0 repeats and mode 1 clamps; any other mode is logged and repeats. The choice applies
    // to all three axes.
    D3D11_TEXTURE_ADDRESS_MODE address = D3D11_TEXTURE_ADDRESS_WRAP;
    if (descriptor.m_wrap_mode == 1)
        address = D3D11_TEXTURE_ADDRESS_CLAMP;
    else if (descriptor.m_wrap_mode != 0)
        NGL_log_callback("DX11 - Unsupported warp mode: %d, %s", static_cast<int>(descriptor.m_wrap_mode),
                         descriptor.m_name.c_str());
    desc.AddressU = desc.AddressV = desc.AddressW = address;
    desc.ComparisonFunc = D3D11_COMPARISON_NEVER;
    desc.MinLOD = 0.0f;
    // Limits sampling to existing levels: 5 levels give a maximum LOD of 4, and a single level
    // gives 0.
    desc.MaxLOD = static_cast<float>(levels - 1);
    return desc;
}

void CreateViews(D3D11_instance& instance, D3D11_texture& texture, uint32_t levels, uint32_t layers)
{
    ID3D11Device* device = instance.m_device;
    const NGL_texture_descriptor& descriptor = texture.m_descriptor;
    const NGL_texture_type type = descriptor.m_type;
    // Any type other than cube or array gets plain 2D views; those two are addressed as arrays,
    // with a cube face as the slice.
    const bool is_2d = type != NGL_TEXTURE_CUBE && type != NGL_TEXTURE_2D_ARRAY;
    const DXGI_FORMAT format = texture.m_desc.Format;

    if (descriptor.m_is_renderable) {
        // Layers outside and levels inside make the index grow by one each step, so the vectors
        // can be extended entry by entry and end up in ViewIndex order.
        for (uint32_t layer = 0; layer < layers; ++layer) {
            for (uint32_t level = 0; level < levels; ++level) {
                const size_t index = level + layer * levels;
                if (texture.m_is_color) {
                    D3D11_RENDER_TARGET_VIEW_DESC desc{};
                    desc.Format = format;
                    if (is_2d) {
                        desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
                        desc.Texture2D.MipSlice = level;
                    } else {
                        desc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DARRAY;
                        desc.Texture2DArray = {level, layer, 1};
                    }
                    // The new slot starts as null, so it holds a defined value even if creating
                    // the view fails.
                    texture.m_rtvs.resize(index + 1, nullptr);
                    Check(device->CreateRenderTargetView(texture.m_texture, &desc, &texture.m_rtvs[index]));
                } else {
                    D3D11_DEPTH_STENCIL_VIEW_DESC desc{};
                    // The resource is typeless, which a depth-stencil view cannot be, so the view
                    // has to name the concrete depth format.
                    desc.Format = DepthViewFormat(format);
                    if (is_2d) {
                        desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
                        desc.Texture2D.MipSlice = level;
                    } else {
                        desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2DARRAY;
                        desc.Texture2DArray = {level, layer, 1};
                    }
                    texture.m_dsvs.resize(index + 1, nullptr);
                    texture.m_read_only_dsvs.resize(index + 1, nullptr);
                    Check(device->CreateDepthStencilView(texture.m_texture, &desc, &texture.m_dsvs[index]));
                    // With writes ruled out, Direct3D allows the texture to be bound as a shader
                    // resource while it serves for depth testing.
                    desc.Flags = D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL;
                    Check(device->CreateDepthStencilView(texture.m_texture, &desc, &texture.m_read_only_dsvs[index]));
                }
            }
        }
    }

    // Depth textures are read through a colour-like format, since a shader resource view accepts
    // neither the typeless nor the depth-stencil format here.
    const DXGI_FORMAT read_format = texture.m_is_color ? format : DepthReadFormat(format);
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.Format = read_format;
    if (type == NGL_TEXTURE_CUBE) {
        srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        srv.TextureCube = {0, levels};
    } else if (type == NGL_TEXTURE_2D_ARRAY) {
        srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
        srv.Texture2DArray = {0, levels, 0, layers};
    } else {
        srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        srv.Texture2D = {0, levels};
    }
    Check(device->CreateShaderResourceView(texture.m_texture, &srv, &texture.m_srv));

    // One view per subresource lets a pass sample one level or layer while it renders into
    // another, which the view of the whole texture would not allow. With a single subresource that
    // view already covers the same range.
    if (descriptor.m_is_renderable && texture.m_subresource_count > 1) {
        texture.m_subresource_srvs.assign(texture.m_subresource_count, nullptr);
        for (uint32_t layer = 0; layer < layers; ++layer) {
            for (uint32_t level = 0; level < levels; ++level) {
                D3D11_SHADER_RESOURCE_VIEW_DESC one{};
                one.Format = read_format;
                if (is_2d) {
                    one.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
                    one.Texture2D = {level, 1};
                } else {
                    // A cube face is read as an array of one slice, not as a cube, because a cube
                    // view needs all six faces.
                    one.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2DARRAY;
                    one.Texture2DArray = {level, 1, layer, 1};
                }
                Check(device->CreateShaderResourceView(texture.m_texture, &one,
                                                       &texture.m_subresource_srvs[level + layer * levels]));
            }
        }
    }

    // The sampler is obtained from the instance and not owned by the texture, so Release merely
    // forgets the pointer.
    texture.m_sampler = instance.Sampler(SamplerDesc(descriptor, levels));

    if (descriptor.m_unordered_access) {
        if (!is_2d)
            NGL_log_callback("DX11 - GenTexture: UAV is only implemented for texture 2D: %s", descriptor.m_name.c_str());
        D3D11_UNORDERED_ACCESS_VIEW_DESC uav{};
        uav.Format = format;
        uav.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
        // Unordered access reaches level 0 only, whatever the number of levels.
        uav.Texture2D.MipSlice = 0;
        Check(device->CreateUnorderedAccessView(texture.m_texture, &uav, &texture.m_uav));
    }
}

// Creates the texture and its views from the copied descriptor and the data (one entry per
// subresource, level by level, layers within a level). False when the data is too short.
bool Build(D3D11_instance& instance, D3D11_texture& texture, NGL_texture_descriptor& caller,
           std::vector<std::vector<uint8_t>>* data)
{
    NGL_texture_descriptor& descriptor = texture.m_descriptor;
    const uint32_t layers = LayerCount(descriptor);
    uint32_t levels = std::max(1u, descriptor.m_num_levels);

    uint32_t bits = 0;
    bool is_block = false;
    const DXGI_FORMAT format = TextureFormat(descriptor.m_format, bits, is_block);
    if (format == DXGI_FORMAT_UNKNOWN)
        NGL_log_callback("DX11 - Unsupported texture type: %d", static_cast<int>(descriptor.m_format));

    // Too few entries for the full chain drop the texture to one level instead of failing. A cube
    // with 4 levels needs 24 entries; given 6 it is built with one level. The count is written
    // back to the caller's descriptor as well as the stored one.
    if (data && data->size() < static_cast<size_t>(levels) * layers) {
        NGL_log_callback("DX11 - Texture (%s) data does not contain enough mipmap levels! Mipmapping won't be used!",
                         descriptor.m_name.c_str());
        levels = 1;
        caller.m_num_levels = 1;
    }
    descriptor.m_num_levels = levels;
    texture.m_subresource_count = levels * layers;

    // D3D orders subresources level fastest within a layer; the caller's data orders layers
    // within a level.
    std::vector<std::vector<uint8_t>> widened;
    // These entries only point at pixel bytes, so the caller's data and the widened copies must
    // stay alive until CreateTexture2D has read them.
    std::vector<D3D11_SUBRESOURCE_DATA> initial;
    if (data) {
        // Reached when even the reduced chain is incomplete, for example 5 entries for the six
        // faces of a cube.
        if (data->size() < texture.m_subresource_count) {
            NGL_log_callback("DX11 - Texture (%s) data does not contain every face or layer!", descriptor.m_name.c_str());
            return false;
        }
        const bool is_rgb = descriptor.m_format == NGL_R8_G8_B8_UNORM || descriptor.m_format == NGL_R8_G8_B8_SRGB;
        initial.resize(texture.m_subresource_count);
        widened.resize(texture.m_subresource_count);
        for (uint32_t level = 0; level < levels; ++level) {
            uint32_t row = 0, slice = 0;
            // RGB formats report 32 bits, so both pitches already describe the widened RGBA data
            // and not the caller's 3-byte pixels.
            Pitches(descriptor.m_width, descriptor.m_height, level, bits, is_block, row, slice);
            for (uint32_t layer = 0; layer < layers; ++layer) {
                // The two orders differ as soon as there are several levels and layers: for a cube
                // with 3 levels, level 1 of face 2 is entry 1 * 6 + 2 = 8 in the data but
                // subresource 1 + 2 * 3 = 7.
                const std::vector<uint8_t>& source = (*data)[level * layers + layer];
                const uint32_t subresource = level + layer * levels;
                const uint8_t* bytes = source.data();
                if (is_rgb) {
                    const uint32_t pixels = std::max(1u, descriptor.m_width >> level) * std::max(1u, descriptor.m_height >> level);
                    // RGB input is measured at 3 bytes a pixel, since the slice size would demand
                    // 4. Longer data is accepted and the excess ignored.
                    if (source.size() < static_cast<size_t>(pixels) * 3) {
                        NGL_log_callback("DX11 - Texture (%s) data of level %u is too short!", descriptor.m_name.c_str(), level);
                        return false;
                    }
                    widened[subresource] = WidenRgb(source, pixels);
                    bytes = widened[subresource].data();
                } else if (source.size() < slice) {
                    NGL_log_callback("DX11 - Texture (%s) data of level %u is too short!", descriptor.m_name.c_str(), level);
                    return false;
                }
                initial[subresource] = {bytes, row, slice};
            }
        }
    }

    D3D11_TEXTURE2D_DESC& desc = texture.m_desc;
    desc = {};
    desc.Width = descriptor.m_width;
    desc.Height = descriptor.m_height;
    desc.MipLevels = levels;
    desc.ArraySize = layers;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    if (descriptor.m_unordered_access)
        desc.BindFlags |= D3D11_BIND_UNORDERED_ACCESS;
    // The views need matching bind flags, and m_is_color must already be set, since it picks
    // between render target and depth-stencil here and in CreateViews.
    if (descriptor.m_is_renderable)
        desc.BindFlags |= texture.m_is_color ? D3D11_BIND_RENDER_TARGET : D3D11_BIND_DEPTH_STENCIL;
    if (descriptor.m_type == NGL_TEXTURE_CUBE)
        desc.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
    Check(instance.m_device->CreateTexture2D(&desc, data ? initial.data() : nullptr, &texture.m_texture));
    CreateViews(instance, texture, levels, layers);
    return true;
}

// All refusals come before the callback, so a refused rebuild leaves the stored texture as it was.
// Renderable textures must come without data; others need data unless they allow unordered access.
bool Generate(D3D11_instance& instance, uint32_t& id, NGL_texture_descriptor& descriptor,
              std::vector<std::vector<uint8_t>>* data)
{
    if (descriptor.m_width > kMaxTextureSize || descriptor.m_height > kMaxTextureSize)
        return Refuse(id, "m_GL_MAX_TEXTURE_SIZE");
    if (descriptor.m_is_renderable && data)
        return Refuse(id, "m_is_renderable && datas");
    if (!descriptor.m_is_renderable && !data && !descriptor.m_unordered_access)
        return Refuse(id, "!m_is_renderable && !datas");
    // An id of 0 asks for a new texture, while any other id has to exist already.
    if (id != 0 && !instance.m_textures.Find(id))
        return Refuse(id, "texture index overflow");
    return instance.m_textures.Generate(id, [&](D3D11_texture& texture) {
        // Creation writes into the pointers without freeing what they held, so the old objects
        // must go first.
        texture.Release();
        // Build works from this copy and from m_is_color, so both are set before it runs; the
        // caller's descriptor is passed on only to receive a reduced level count.
        texture.m_descriptor = descriptor;
        texture.m_is_color = !IsDepthFormat(descriptor.m_format);
        return Build(instance, texture, descriptor, data);
    });
}

// The jobs with an attachment naming the texture.
std::set<uint32_t> JobsUsing(const D3D11_instance& instance, uint32_t texture)
{
    // A set lists a job once even if several of its attachments name the same texture.
    std::set<uint32_t> jobs;
    for (uint32_t j = 0; j < instance.m_jobs.Size(); ++j) {
        for (const NGL_attachment& attachment : instance.m_jobs.Find(j)->m_descriptor.m_attachments) {
            if (attachment.m_texture == static_cast<int32_t>(texture))
                jobs.insert(j);
        }
    }
    return jobs;
}

}  // namespace

D3D11_texture::~D3D11_texture()
{
    Release();
}

void D3D11_texture::Release()
{
    SafeRelease(m_texture);
    SafeRelease(m_srv);
    SafeRelease(m_uav);
    // The loop variables are copies, so the vectors still hold the released pointers until they
    // are cleared below. Clearing also lets a rebuild fill them from index 0.
    for (auto* view : m_subresource_srvs)
        SafeRelease(view);
    for (auto* view : m_rtvs)
        SafeRelease(view);
    for (auto* view : m_dsvs)
        SafeRelease(view);
    for (auto* view : m_read_only_dsvs)
        SafeRelease(view);
    m_subresource_srvs.clear();
    m_rtvs.clear();
    m_dsvs.clear();
    m_read_only_dsvs.clear();
    m_sampler = nullptr;
}

// Only the coordinate that fits the type counts: the face for a cube, the layer for an array,
// neither for the rest. With 4 levels, level 1 of face 2 is 1 + 2 * 4 = 9. The result indexes the
// target, depth and subresource views alike.
uint32_t D3D11_texture::ViewIndex(uint32_t level, uint32_t layer, uint32_t face) const
{
    uint32_t slice = 0;
    if (m_descriptor.m_type == NGL_TEXTURE_CUBE)
        slice = face;
    else if (m_descriptor.m_type == NGL_TEXTURE_2D_ARRAY)
        slice = layer;
    return level + slice * std::max(1u, m_descriptor.m_num_levels);
}

// Bits are per pixel, or per 4 x 4 block when is_block is set. An unknown format yields 0 bits and
// DXGI_FORMAT_UNKNOWN.
DXGI_FORMAT TextureFormat(int32_t format, uint32_t& bits, bool& is_block)
{
    is_block = false;
    switch (format) {
    case NGL_R8_UNORM: bits = 8; return DXGI_FORMAT_R8_UNORM;
    // DXGI has no 24-bit RGB format, so RGB shares the RGBA one and Build widens its data.
    case NGL_R8_G8_B8_UNORM: case NGL_R8_G8_B8_A8_UNORM: bits = 32; return DXGI_FORMAT_R8G8B8A8_UNORM;
    case NGL_R8_G8_B8_SRGB: case NGL_R8_G8_B8_A8_SRGB: bits = 32; return DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    case NGL_R10_G10_B10_A2_UNORM: bits = 32; return DXGI_FORMAT_R10G10B10A2_UNORM;
    case NGL_R32_FLOAT: bits = 32; return DXGI_FORMAT_R32_FLOAT;
    case NGL_R16_FLOAT: bits = 16; return DXGI_FORMAT_R16_FLOAT;
    case NGL_R32_G32_B32_A32_FLOAT: bits = 128; return DXGI_FORMAT_R32G32B32A32_FLOAT;
    case NGL_R16_G16_FLOAT: bits = 32; return DXGI_FORMAT_R16G16_FLOAT;
    case NGL_R16_G16_B16_A16_FLOAT: bits = 64; return DXGI_FORMAT_R16G16B16A16_FLOAT;
    case NGL_R11_G11_B10_FLOAT: bits = 32; return DXGI_FORMAT_R11G11B10_FLOAT;
    // Depth formats are typeless so that depth-stencil and shader resource views can both be made
    // of one resource.
    case NGL_D16_UNORM: bits = 16; return DXGI_FORMAT_R16_TYPELESS;
    case NGL_D24_UNORM: bits = 32; return DXGI_FORMAT_R24G8_TYPELESS;
    case NGL_R9_G9_B9_E5_SHAREDEXP: bits = 32; return DXGI_FORMAT_R9G9B9E5_SHAREDEXP;
    case NGL_DXT1_RGB: case NGL_DXT1_RGBA: is_block = true; bits = 64; return DXGI_FORMAT_BC1_UNORM;
    case NGL_DXT1_SRGB: case NGL_DXT1_SRGB_A: is_block = true; bits = 64; return DXGI_FORMAT_BC1_UNORM_SRGB;
    case NGL_DXT5_RGBA: is_block = true; bits = 128; return DXGI_FORMAT_BC3_UNORM;
    case NGL_DXT5_SRGB_A: is_block = true; bits = 128; return DXGI_FORMAT_BC3_UNORM_SRGB;
    default: bits = 0; return DXGI_FORMAT_UNKNOWN;
    }
}

bool GenTexture(uint32_t& id, NGL_texture_descriptor& descriptor, std::vector<std::vector<uint8_t>>* data)
{
    D3D11_instance& instance = *Instance();
    // Taken before Generate, which may change the id.
    const bool is_rebuild = id != 0;
    if (!Generate(instance, id, descriptor, data))
        return false;
    // A rebuilt texture has new views: the subpass records of the jobs rendering into it must
    // not keep the released ones.
    if (is_rebuild) {
        for (uint32_t job : JobsUsing(instance, id))
            instance.m_jobs.Find(job)->BuildSubpasses();
    }
    return true;
}

// Reads level 0 of the first layer; the level, layer, face and state arguments are ignored. Id 0
// means the back buffer. The outputs are written only after every check has passed, so a failure
// leaves them unchanged.
bool GetTextureContent(uint32_t id, uint32_t, uint32_t, uint32_t, NGL_format format, NGL_resource_state,
                       uint32_t* width, uint32_t* height, std::vector<uint8_t>* data)
{
    D3D11_instance& instance = *Instance();
    if (format != NGL_R8_G8_B8_UNORM && format != NGL_R8_G8_B8_A8_UNORM) {
        NGL_log_callback("DX11 - GetTextureContent: Requested format is not NGL_R8_G8_B8_UNORM or NGL_R8_G8_B8_A8_UNORM !");
        return false;
    }
    ID3D11Texture2D* source = nullptr;
    if (id == 0) {
        ID3D11Resource* resource = nullptr;
        // GetResource adds a reference and QueryInterface another, so the first is dropped at once
        // and only the one in source remains.
        instance.m_back_buffer_view->GetResource(&resource);
        const HRESULT result = resource->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void**>(&source));
        resource->Release();
        if (FAILED(result)) {
            NGL_log_callback("DX11 - GetTextureContent: Source texture is not texture 2D!");
            return false;
        }
    } else {
        D3D11_texture* texture = instance.m_textures.Find(id);
        if (!texture || !texture->m_texture) {
            NGL_log_callback("DX11 - GetTextureContent: Invalid texture id: %u!", id);
            return false;
        }
        source = texture->m_texture;
        // Matches the reference held in the back-buffer case, so the later releases are right for
        // both.
        source->AddRef();
    }
    D3D11_TEXTURE2D_DESC desc{};
    source->GetDesc(&desc);
    const bool is_bgra = desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM;
    // The pixel loop assumes four 8-bit channels. sRGB variants are turned down as well, since the
    // format has to match exactly.
    if (desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM && !is_bgra) {
        NGL_log_callback("DX11 - GetTextureContent: Source texture is not DXGI_FORMAT_R8G8B8A8_UNORM or DXGI_FORMAT_B8G8R8A8_UNORM!");
        source->Release();
        return false;
    }
    // CopyResource needs equal size, levels, layers and a compatible format, so the description is
    // copied and only the usage changes. A staging texture may have no bind flags, and the cube
    // flag has to go with them.
    D3D11_TEXTURE2D_DESC staging_desc = desc;
    staging_desc.Usage = D3D11_USAGE_STAGING;
    staging_desc.BindFlags = 0;
    staging_desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    staging_desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(instance.m_device->CreateTexture2D(&staging_desc, nullptr, &staging))) {
        NGL_log_callback("DX11 - GetTextureContent: Can not create staging texture!");
        source->Release();
        return false;
    }
    instance.m_context->CopyResource(staging, source);
    source->Release();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Mapping for reading without flags waits until the GPU has finished the copy, so this call
    // can stall the frame.
    if (FAILED(instance.m_context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped)) || !mapped.pData) {
        NGL_log_callback("DX11 - GetTextureContent: Can not map staging texture!");
        staging->Release();
        return false;
    }
    const uint32_t channels = format == NGL_R8_G8_B8_A8_UNORM ? 4 : 3;
    *width = desc.Width;
    *height = desc.Height;
    // Output rows are packed without padding: 100 x 50 in RGB takes 100 * 50 * 3 = 15000 bytes.
    data->resize(static_cast<size_t>(desc.Width) * desc.Height * channels);
    for (uint32_t row = 0; row < desc.Height; ++row) {
        // Turns the image upside down, so the output starts with the bottom row: at height 4,
        // output row 0 reads source row 3. Stepping by RowPitch is required because the driver may
        // pad mapped rows.
        const auto* in = static_cast<const uint8_t*>(mapped.pData) + static_cast<size_t>(desc.Height - 1 - row) * mapped.RowPitch;
        uint8_t* out = data->data() + static_cast<size_t>(row) * desc.Width * channels;
        for (uint32_t x = 0; x < desc.Width; ++x, in += 4, out += channels) {
            out[0] = is_bgra ? in[2] : in[0];
            out[1] = in[1];
            out[2] = is_bgra ? in[0] : in[2];
            // The source's alpha is dropped, and RGBA output is always opaque.
            if (channels == 4)
                out[3] = 255;
        }
    }
    instance.m_context->Unmap(staging, 0);
    staging->Release();
    return true;
}

// Size holds width, height and depth and applies to each id. Illegal ids are logged and skipped,
// and the result is true regardless.
bool ResizeTexture(uint32_t count, const uint32_t* ids, const int32_t* size)
{
    D3D11_instance& instance = *Instance();
    // Jobs are gathered first and rebuilt after the loop, so a job whose colour and depth textures
    // are both resized is rebuilt once and never sees them at different sizes.
    std::set<uint32_t> jobs;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = ids[i];
        D3D11_texture* texture = instance.m_textures.Find(id);
        if (id == 0 || !texture) {
            NGL_log_callback("OGL - ResizeTexture: Illegal texture id: %d!\n", static_cast<int>(id));
            continue;
        }
        // Cubes and arrays keep their size, though the jobs using them are still rebuilt.
        if (texture->m_descriptor.m_type == NGL_TEXTURE_2D) {
            NGL_texture_descriptor descriptor = texture->m_descriptor;
            descriptor.m_width = static_cast<uint32_t>(size[0]);
            descriptor.m_height = static_cast<uint32_t>(size[1]);
            descriptor.m_depth = size[2];
            // Contents are not carried over. A texture that is neither renderable nor open to
            // unordered access is refused here for lack of data and stays as it was.
            Generate(instance, id, descriptor, nullptr);
        }
        // Uses the caller's id, because a refusal overwrites the local copy.
        const std::set<uint32_t> users = JobsUsing(instance, ids[i]);
        jobs.insert(users.begin(), users.end());
    }
    for (uint32_t j : jobs) {
        D3D11_job* job = instance.m_jobs.Find(j);
        job->BuildSubpasses();
        job->BuildRenderArea();
    }
    return true;
}

}  // namespace D3D11

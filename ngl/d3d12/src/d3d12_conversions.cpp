/*
 * Translates NGL enumerations and texture records into Direct3D 12 values and filled description
 * structures. No function here creates a device object or keeps state between calls; a result is
 * returned or written to an output argument, and descriptions are cleared before they are filled.
 * Depth textures are held in typeless formats, so the view builders choose a typed format for
 * drawing or for sampling through one shared family lookup. Many of the conversions log a value
 * they do not know and fall back to a neutral result, so a caller has to look at the result
 * itself.
 */
#include "d3d12_conversions.h"

#include <cfloat>
#include <cstring>

#include "ngl/dxgi/dxgi_vertex_format.h"
#include "ngl/ngl_table.h"

namespace D3D12_backend {

// An unsupported format is logged and comes back as DXGI_FORMAT_UNKNOWN, which is how a caller
// recognises the failure.
DXGI_FORMAT D3D12_ConvertTextureFormat(NGL_format format)
{
    switch (format) {
    case NGL_R8_UNORM: return DXGI_FORMAT_R8_UNORM;
    // DXGI has no three-byte colour format, so RGB is stored as RGBA. D3D12_ExpandRGBToRGBA brings
    // the caller's pixels to the same four bytes.
    case NGL_R8_G8_B8_UNORM:
    case NGL_R8_G8_B8_A8_UNORM: return DXGI_FORMAT_R8G8B8A8_UNORM;
    case NGL_R8_G8_B8_SRGB:
    case NGL_R8_G8_B8_A8_SRGB: return DXGI_FORMAT_R8G8B8A8_UNORM_SRGB;
    case NGL_R10_G10_B10_A2_UNORM: return DXGI_FORMAT_R10G10B10A2_UNORM;
    case NGL_R32_FLOAT: return DXGI_FORMAT_R32_FLOAT;
    case NGL_R16_FLOAT: return DXGI_FORMAT_R16_FLOAT;
    case NGL_R32_G32_B32_FLOAT:
    case NGL_R32_G32_B32_A32_FLOAT: return DXGI_FORMAT_R32G32B32A32_FLOAT;
    case NGL_R16_G16_FLOAT: return DXGI_FORMAT_R16G16_FLOAT;
    case NGL_R16_G16_B16_FLOAT:
    case NGL_R16_G16_B16_A16_FLOAT: return DXGI_FORMAT_R16G16B16A16_FLOAT;
    case NGL_R11_G11_B10_FLOAT: return DXGI_FORMAT_R11G11B10_FLOAT;
    // Typeless, because the same memory is viewed as D32_FLOAT when drawn into and as R32_FLOAT
    // when sampled.
    case NGL_D16_UNORM:
    case NGL_D24_UNORM: return DXGI_FORMAT_R32_TYPELESS;  // both held as 32-bit depth
    case NGL_R9_G9_B9_E5_SHAREDEXP: return DXGI_FORMAT_R9G9B9E5_SHAREDEXP;
    // BC1 covers DXT1 both with and without its one-bit alpha, so the two variants share a format.
    case NGL_DXT1_RGB:
    case NGL_DXT1_RGBA: return DXGI_FORMAT_BC1_UNORM;
    case NGL_DXT1_SRGB:
    case NGL_DXT1_SRGB_A: return DXGI_FORMAT_BC1_UNORM_SRGB;
    case NGL_DXT5_RGBA: return DXGI_FORMAT_BC3_UNORM;
    case NGL_DXT5_SRGB_A: return DXGI_FORMAT_BC3_UNORM_SRGB;
    default:
        NGL_log_callback("DX12 - Unsupported texture NGL format: %d\n", static_cast<int>(format));
        return DXGI_FORMAT_UNKNOWN;
    }
}

// The mapping itself lives in ngl::DxgiVertexFormat; this adds only the log line.
DXGI_FORMAT D3D12_ConvertVertexFormat(NGL_format format)
{
    const DXGI_FORMAT converted = ngl::DxgiVertexFormat(format);
    if (converted == DXGI_FORMAT_UNKNOWN)
        NGL_log_callback("DX12 - Unsupported vertex NGL format: %d\n", static_cast<int>(format));
    return converted;
}

// Both outputs are written only on success. A caller that reads them after a failure must have set
// them itself, as GenIndexBuffer does.
bool D3D12_ConvertIndexFormat(NGL_format format, DXGI_FORMAT& dxgi_format, uint32_t& index_size)
{
    switch (format) {
    case NGL_R16_UINT:
        dxgi_format = DXGI_FORMAT_R16_UINT;
        index_size = 2;
        return true;
    case NGL_R32_UINT:
        dxgi_format = DXGI_FORMAT_R32_UINT;
        index_size = 4;
        return true;
    default:
        NGL_log_callback("DX12 - Unsupported index format: %d\n", static_cast<int>(format));
        return false;
    }
}

// Gives the exact topology set on a command list. The pipeline state needs only the coarser class
// from D3D12_ConvertTopologyType: NGL_PATCH3 and NGL_PATCH4 differ here but share one class there.
D3D12_PRIMITIVE_TOPOLOGY D3D12_ConvertPrimitive(NGL_primitive primitive)
{
    switch (primitive) {
    case NGL_POINTS: return D3D_PRIMITIVE_TOPOLOGY_POINTLIST;
    case NGL_LINES: return D3D_PRIMITIVE_TOPOLOGY_LINELIST;
    case NGL_TRIANGLES: return D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    case NGL_PATCH3: return D3D_PRIMITIVE_TOPOLOGY_3_CONTROL_POINT_PATCHLIST;
    case NGL_PATCH4: return D3D_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST;
    default:
        NGL_log_callback("DX12 - Unsupported primitive type: %d\n", static_cast<int>(primitive));
        return D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
    }
}

D3D12_PRIMITIVE_TOPOLOGY_TYPE D3D12_ConvertTopologyType(NGL_primitive primitive)
{
    switch (primitive) {
    case NGL_POINTS: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
    case NGL_LINES: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
    case NGL_TRIANGLES: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    case NGL_PATCH3:
    case NGL_PATCH4:
    case NGL_PATCH16: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_PATCH;
    // Unlike D3D12_ConvertPrimitive, an unknown value is not logged here.
    default: return D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
    }
}

// States without a case become COMMON silently, so a new NGL state needs its own line here to have
// any effect.
D3D12_RESOURCE_STATES D3D12_ConvertResourceState(NGL_resource_state state)
{
    switch (state) {
    case NGL_COLOR_ATTACHMENT:
    case NGL_COLOR_ATTACHMENT_WRITE_ONLY: return D3D12_RESOURCE_STATE_RENDER_TARGET;
    case NGL_READ_ONLY_INPUT_ATTACHMENT:
    case NGL_SHADER_RESOURCE: return D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
    case NGL_DEPTH_ATTACHMENT: return D3D12_RESOURCE_STATE_DEPTH_WRITE;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT: return D3D12_RESOURCE_STATE_DEPTH_READ;
    case NGL_READ_ONLY_DEPTH_ATTACHMENT_SHADER_RESOURCE:
        // Read states may be combined, which lets a pass test against a depth buffer while its
        // pixel shader samples it. Write states cannot be joined this way.
        return D3D12_RESOURCE_STATE_DEPTH_READ | D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
    case NGL_SHADER_RESOURCE_READ_WRITE:
    case NGL_COMPUTE_SHADER_UNORDERED_ACCESS: return D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
    // Visible to every stage except the pixel shader; a resource read by both kinds needs both
    // state bits.
    case NGL_COMPUTE_SHADER_RESOURCE: return D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
    default: return D3D12_RESOURCE_STATE_COMMON;
    }
}

D3D12_SHADER_VISIBILITY D3D12_ConvertShaderVisibility(NGL_shader_type stage)
{
    switch (stage) {
    case NGL_VERTEX_SHADER: return D3D12_SHADER_VISIBILITY_VERTEX;
    case NGL_FRAGMENT_SHADER: return D3D12_SHADER_VISIBILITY_PIXEL;
    case NGL_GEOMETRY_SHADER: return D3D12_SHADER_VISIBILITY_GEOMETRY;
    case NGL_TESS_CONTROL_SHADER: return D3D12_SHADER_VISIBILITY_HULL;
    case NGL_TESS_EVALUATION_SHADER: return D3D12_SHADER_VISIBILITY_DOMAIN;
    // Direct3D has no visibility value for compute alone; compute root parameters use ALL.
    case NGL_COMPUTE_SHADER: return D3D12_SHADER_VISIBILITY_ALL;
    default:
        NGL_log_callback("DX12 - Unknown shader type: %d", static_cast<int>(stage));
        return D3D12_SHADER_VISIBILITY_ALL;
    }
}

// Gives the flag that shuts one stage out of the root signature. It suits only a stage that reads
// nothing through the root signature, since a denied stage cannot reach its bindings.
D3D12_ROOT_SIGNATURE_FLAGS D3D12_ConvertShaderDenyFlag(NGL_shader_type stage)
{
    switch (stage) {
    case NGL_VERTEX_SHADER: return D3D12_ROOT_SIGNATURE_FLAG_DENY_VERTEX_SHADER_ROOT_ACCESS;
    case NGL_FRAGMENT_SHADER: return D3D12_ROOT_SIGNATURE_FLAG_DENY_PIXEL_SHADER_ROOT_ACCESS;
    case NGL_GEOMETRY_SHADER: return D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS;
    case NGL_TESS_CONTROL_SHADER: return D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS;
    case NGL_TESS_EVALUATION_SHADER: return D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS;
    // There is no deny flag for compute; NONE leaves a combined flag set unchanged.
    case NGL_COMPUTE_SHADER: return D3D12_ROOT_SIGNATURE_FLAG_NONE;
    default:
        NGL_log_callback("DX12 - Unknown shader type: %d", static_cast<int>(stage));
        return D3D12_ROOT_SIGNATURE_FLAG_NONE;
    }
}

namespace {

// Formats of one family share a memory layout and differ only in how a view reads it.
enum class DepthFamily { none, d32_s8, d32, d24_s8, d16 };

// Accepts the typeless, depth and readable members alike, so the two functions below give the same
// answer whichever form a texture was created with.
DepthFamily DepthFamilyOf(DXGI_FORMAT format)
{
    switch (format) {
    case DXGI_FORMAT_R32G8X24_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT_S8X24_UINT:
    case DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS:
    case DXGI_FORMAT_X32_TYPELESS_G8X24_UINT: return DepthFamily::d32_s8;
    case DXGI_FORMAT_R32_TYPELESS:
    case DXGI_FORMAT_D32_FLOAT:
    case DXGI_FORMAT_R32_FLOAT: return DepthFamily::d32;
    case DXGI_FORMAT_R24G8_TYPELESS:
    case DXGI_FORMAT_D24_UNORM_S8_UINT:
    case DXGI_FORMAT_R24_UNORM_X8_TYPELESS:
    case DXGI_FORMAT_X24_TYPELESS_G8_UINT: return DepthFamily::d24_s8;
    case DXGI_FORMAT_R16_TYPELESS:
    case DXGI_FORMAT_D16_UNORM:
    case DXGI_FORMAT_R16_UNORM: return DepthFamily::d16;
    default: return DepthFamily::none;
    }
}

}  // namespace

// Gives the format for a depth-stencil view, such as D32_FLOAT for R32_TYPELESS. A format outside
// the depth families comes back unchanged.
DXGI_FORMAT D3D12_GetDepthViewFormat(DXGI_FORMAT format)
{
    switch (DepthFamilyOf(format)) {
    case DepthFamily::d32_s8: return DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    case DepthFamily::d32: return DXGI_FORMAT_D32_FLOAT;
    case DepthFamily::d24_s8: return DXGI_FORMAT_D24_UNORM_S8_UINT;
    case DepthFamily::d16: return DXGI_FORMAT_D16_UNORM;
    case DepthFamily::none: break;
    }
    return format;
}

// Gives the format for sampling the depth part, such as R32_FLOAT for R32_TYPELESS. In contrast to
// D3D12_GetDepthViewFormat, a format outside the families gives UNKNOWN.
DXGI_FORMAT D3D12_GetDepthReadFormat(DXGI_FORMAT format)
{
    switch (DepthFamilyOf(format)) {
    case DepthFamily::d32_s8: return DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS;
    case DepthFamily::d32: return DXGI_FORMAT_R32_FLOAT;
    case DepthFamily::d24_s8: return DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    case DepthFamily::d16: return DXGI_FORMAT_R16_UNORM;
    case DepthFamily::none: break;
    }
    return DXGI_FORMAT_UNKNOWN;
}

// For NGL_DEPTH_TO_FAR the range shrinks to 1..1, so whatever is drawn lands at depth 1.0.
// Together with the LESS_EQUAL test from D3D12_ConvertDepthFunc it shows only where the depth
// buffer still holds 1.0.
void D3D12_GetViewportDepthRange(NGL_depth_func func, float& min_depth, float& max_depth)
{
    min_depth = func == NGL_DEPTH_TO_FAR ? 1.0f : 0.0f;
    max_depth = 1.0f;
}

namespace {

void SetFactors(D3D12_RENDER_TARGET_BLEND_DESC& desc, D3D12_BLEND src, D3D12_BLEND dst, D3D12_BLEND src_alpha,
                D3D12_BLEND dst_alpha)
{
    desc.SrcBlend = src;
    desc.DestBlend = dst;
    desc.SrcBlendAlpha = src_alpha;
    desc.DestBlendAlpha = dst_alpha;
}

}  // namespace

// The blend operation is addition throughout; the cases differ only in the factors for source and
// destination, given separately for colour and alpha.
void D3D12_ConvertBlendFunc(NGL_blend_func func, uint32_t color_mask, D3D12_RENDER_TARGET_BLEND_DESC& desc)
{
    desc = {};
    desc.BlendEnable = TRUE;
    desc.LogicOpEnable = FALSE;
    desc.BlendOp = D3D12_BLEND_OP_ADD;
    desc.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    desc.LogicOp = D3D12_LOGIC_OP_NOOP;
    // Only the low four bits count, red to alpha: 0x17 becomes 0x7, which writes red, green and
    // blue and leaves alpha alone. The mask holds with blending disabled as well.
    desc.RenderTargetWriteMask = static_cast<UINT8>(color_mask & 0xf);
    switch (func) {
    case NGL_BLEND_ONE_ONE:
        SetFactors(desc, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE, D3D12_BLEND_ONE);
        return;
    // With a source alpha of 0.25 the colour is 0.25 x source + 0.75 x destination.
    case NGL_BLEND_SRC_ALPHA:
        SetFactors(desc, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA);
        return;
    // Both terms are source x destination, so the result is twice the product: a source of 0.5
    // leaves the target unchanged, darker values darken it and brighter ones brighten it.
    case NGL_BLEND_DST_COLOR_SRC_COLOR:
        SetFactors(desc, D3D12_BLEND_DEST_COLOR, D3D12_BLEND_SRC_COLOR, D3D12_BLEND_DEST_ALPHA, D3D12_BLEND_SRC_ALPHA);
        return;
    case NGL_BLEND_MULTIPLY:
        SetFactors(desc, D3D12_BLEND_DEST_COLOR, D3D12_BLEND_ZERO, D3D12_BLEND_DEST_ALPHA, D3D12_BLEND_ZERO);
        return;
    // The source alpha says how much of the destination stays: 0 replaces it, 1 adds the source on
    // top.
    case NGL_BLEND_ONE_SRC_ALPHA:
        SetFactors(desc, D3D12_BLEND_ONE, D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_SRC_ALPHA);
        return;
    // For colours already multiplied by their alpha, hence the factor ONE on the source.
    case NGL_BLEND_ONE_INV_SRC_ALPHA:
        SetFactors(desc, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA);
        return;
    // Colour blends as in the case above, but the target's alpha collects the share still showing
    // through. Starting from 1.0, layers with alpha 0.25 and 0.5 leave 0.75 and then 0.375.
    case NGL_BLEND_ACCUMULATE_INV_SRC_ALPHA:
        SetFactors(desc, D3D12_BLEND_ONE, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_ZERO, D3D12_BLEND_INV_SRC_ALPHA);
        return;
    case NGL_BLEND_DISABLED: break;
    // An unknown function is logged and then handled as disabled.
    default: NGL_log_callback("DX12 - Unsupported blend func: %d\n", static_cast<int>(func)); break;
    }
    // Disabled: valid pass-through factors, so that the description stays acceptable to a device.
    desc.BlendEnable = FALSE;
    SetFactors(desc, D3D12_BLEND_ONE, D3D12_BLEND_ZERO, D3D12_BLEND_ONE, D3D12_BLEND_ZERO);
}

// Every enabled comparison returns from the switch; what leaves it by break ends with the depth
// test off.
void D3D12_ConvertDepthFunc(NGL_depth_func func, uint32_t depth_write, D3D12_DEPTH_STENCIL_DESC& desc)
{
    desc = {};
    desc.DepthEnable = TRUE;
    desc.DepthWriteMask = depth_write != 0 ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    desc.StencilEnable = FALSE;
    switch (func) {
    case NGL_DEPTH_LESS:
    // The biased variant uses the same comparison. A depth bias belongs to the rasterizer state,
    // not to this description.
    case NGL_DEPTH_LESS_WITH_BIAS: desc.DepthFunc = D3D12_COMPARISON_FUNC_LESS; return;
    case NGL_DEPTH_LEQUAL:
    // Equality must pass, because D3D12_GetViewportDepthRange puts this geometry at exactly 1.0,
    // the usual clear value.
    case NGL_DEPTH_TO_FAR: desc.DepthFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL; return;
    case NGL_DEPTH_EQUAL: desc.DepthFunc = D3D12_COMPARISON_FUNC_EQUAL; return;
    case NGL_DEPTH_GREATER: desc.DepthFunc = D3D12_COMPARISON_FUNC_GREATER; return;
    case NGL_DEPTH_ALWAYS: desc.DepthFunc = D3D12_COMPARISON_FUNC_ALWAYS; return;
    case NGL_DEPTH_DISABLED: break;
    default: NGL_log_callback("DX12 - Unsupported depth func: %d\n", static_cast<int>(func)); break;
    }
    // Turning the test off also stops depth writes, whatever depth_write asked for.
    desc.DepthEnable = FALSE;
}

// A false result means that no barrier is needed, and the cleared description must not be
// recorded.
bool D3D12_MakeTransitionBarrier(ID3D12Resource* resource, uint32_t subresource, D3D12_RESOURCE_STATES before,
                                 D3D12_RESOURCE_STATES after, D3D12_RESOURCE_BARRIER& barrier)
{
    barrier = {};
    // Has to come before the equality test. Two passes of unordered access need no state change,
    // but the second must still wait for the first one's writes. This barrier covers the whole
    // resource, so the subresource is not used.
    if (before == D3D12_RESOURCE_STATE_UNORDERED_ACCESS && after == D3D12_RESOURCE_STATE_UNORDERED_ACCESS) {
        barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
        barrier.UAV.pResource = resource;
        return true;
    }
    if (before == after)
        return false;
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Transition.pResource = resource;
    barrier.Transition.Subresource = subresource;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    return true;
}

// Direct3D prescribes nearly all of these values for a buffer: height, depth and mip count of 1,
// no format, and row-major layout. Only the width carries information, the size in bytes.
void D3D12_MakeBufferDesc(uint64_t size, D3D12_RESOURCE_DESC& desc)
{
    desc = {};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    desc.Width = size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.SampleDesc = {1, 0};
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    // A buffer for unordered access needs its flag added after this call.
    desc.Flags = D3D12_RESOURCE_FLAG_NONE;
}

namespace {

void LogUnsupportedType(const D3D12_texture& texture)
{
    NGL_log_callback("DX12: Unsupported texture type: %d\n", static_cast<int>(texture.m_type));
}

}  // namespace

void D3D12_MakeTextureResourceDesc(const D3D12_texture& texture, const NGL_texture_descriptor& descriptor,
                                   D3D12_RESOURCE_DESC& desc)
{
    desc = {};
    // Relies on the numeric order of the types: those up to NGL_RENDER_BUFFER are built as
    // two-dimensional resources. Any other is logged and its dimension stays UNKNOWN.
    if (texture.m_type <= NGL_RENDER_BUFFER)
        desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    else
        LogUnsupportedType(texture);
    // Zero leaves the choice of alignment to Direct3D.
    desc.Alignment = 0;
    desc.Width = texture.m_width;
    desc.Height = texture.m_height;
    // For a two-dimensional resource this field is the array size, not a depth.
    desc.DepthOrArraySize = static_cast<UINT16>(texture.ImageCount());
    desc.MipLevels = static_cast<UINT16>(texture.m_levels);
    desc.Format = texture.m_format;
    desc.SampleDesc = {1, 0};
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    // The two flags exclude each other in Direct3D, so a renderable texture gets the one that fits
    // its kind.
    if (texture.m_is_renderable)
        desc.Flags |= texture.m_is_color ? D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET : D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    if (texture.m_type == NGL_RENDER_BUFFER)
        desc.Flags |= D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE;
    if (descriptor.m_unordered_access)
        desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
}

// Covers every mip level, and for an array every layer. D3D12_MakeSubresourceSRVDesc starts from
// this result and narrows it.
void D3D12_MakeSRVDesc(const D3D12_texture& texture, D3D12_SHADER_RESOURCE_VIEW_DESC& desc)
{
    desc = {};
    desc.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    // A shader view cannot use a depth or typeless format, so a depth target is read through its
    // colour counterpart.
    desc.Format = texture.m_is_renderable && !texture.m_is_color ? D3D12_GetDepthReadFormat(texture.m_format)
                                                                 : texture.m_format;
    switch (texture.m_type) {
    case NGL_TEXTURE_2D:
    case NGL_RENDER_BUFFER:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipLevels = texture.m_levels;
        return;
    case NGL_TEXTURE_CUBE:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURECUBE;
        desc.TextureCube.MipLevels = texture.m_levels;
        return;
    case NGL_TEXTURE_2D_ARRAY:
        desc.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.MipLevels = texture.m_levels;
        desc.Texture2DArray.ArraySize = texture.m_layers;
        return;
    // The view dimension stays UNKNOWN, which D3D12_MakeSubresourceSRVDesc then passes over.
    default: LogUnsupportedType(texture); return;
    }
}

void D3D12_MakeSubresourceSRVDesc(const D3D12_texture& texture, uint32_t subresource, D3D12_SHADER_RESOURCE_VIEW_DESC& desc)
{
    D3D12_MakeSRVDesc(texture, desc);
    // A level count of 0 is taken as 1, which keeps the remainder below defined.
    const uint32_t levels = texture.m_levels == 0 ? 1 : texture.m_levels;
    // Direct3D numbers subresources by mip level first, then by slice: with 4 levels, subresource
    // 9 is level 1 of slice 2.
    const uint32_t level = subresource % levels;
    switch (desc.ViewDimension) {
    case D3D12_SRV_DIMENSION_TEXTURE2D:
        desc.Texture2D.MostDetailedMip = level;
        desc.Texture2D.MipLevels = 1;
        return;
    // A cube view always spans the faces, so only the mip level is narrowed: with 3 levels,
    // subresource 8 selects level 2 of the whole cube.
    case D3D12_SRV_DIMENSION_TEXTURECUBE:
        desc.TextureCube.MostDetailedMip = level;
        desc.TextureCube.MipLevels = 1;
        return;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY: {
        const uint32_t per_layer = texture.m_faces * levels;
        desc.Texture2DArray.MostDetailedMip = level;
        desc.Texture2DArray.MipLevels = 1;
        desc.Texture2DArray.FirstArraySlice = texture.m_faces < 2 ? subresource / per_layer : (subresource % per_layer) / levels;
        desc.Texture2DArray.ArraySize = 1;
        return;
    }
    // Nothing to narrow; D3D12_MakeSRVDesc has already logged the type.
    default: return;
    }
}

// Render buffers (type 3) exist to be drawn into: they take the two-dimensional view like type 0.
void D3D12_MakeRTVDesc(const D3D12_texture& texture, uint32_t level, uint32_t slice, D3D12_RENDER_TARGET_VIEW_DESC& desc)
{
    desc = {};
    desc.Format = texture.m_format;
    switch (texture.m_type) {
    case NGL_TEXTURE_2D:
    case NGL_RENDER_BUFFER:
        // The slice argument has no effect for these types.
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = level;
        return;
    // Cube faces are array slices to a render target, so one face is viewed as an array of length
    // 1 that starts at the given slice.
    case NGL_TEXTURE_CUBE:
    case NGL_TEXTURE_2D_ARRAY:
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.MipSlice = level;
        desc.Texture2DArray.FirstArraySlice = slice;
        desc.Texture2DArray.ArraySize = 1;
        return;
    default: LogUnsupportedType(texture); return;
    }
}

// Follows the same choice of dimension as D3D12_MakeRTVDesc. The flags are how a caller asks for a
// read-only view, which a depth buffer needs while it is also being sampled.
void D3D12_MakeDSVDesc(const D3D12_texture& texture, uint32_t level, uint32_t slice, D3D12_DSV_FLAGS flags,
                       D3D12_DEPTH_STENCIL_VIEW_DESC& desc)
{
    desc = {};
    // The texture's own format may be typeless, which a depth view does not accept.
    desc.Format = D3D12_GetDepthViewFormat(texture.m_format);
    desc.Flags = flags;
    switch (texture.m_type) {
    case NGL_TEXTURE_2D:
    case NGL_RENDER_BUFFER:
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = level;
        return;
    case NGL_TEXTURE_CUBE:
    case NGL_TEXTURE_2D_ARRAY:
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray.MipSlice = level;
        desc.Texture2DArray.FirstArraySlice = slice;
        desc.Texture2DArray.ArraySize = 1;
        return;
    default: LogUnsupportedType(texture); return;
    }
}

namespace {

// Compares first and then blends the results of neighbouring texels, which softens shadow edges.
// The sampler and the static sampler below share it so that shadows look alike through either.
constexpr D3D12_FILTER kShadowFilter = D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT;

}  // namespace

// A shadow sampler ignores the descriptor altogether; otherwise filter, wrap mode and level count
// come from it.
void D3D12_MakeSamplerDesc(const NGL_texture_descriptor& descriptor, bool shadow, D3D12_SAMPLER_DESC& desc)
{
    desc = {};
    if (shadow) {
        desc.Filter = kShadowFilter;
        desc.AddressU = desc.AddressV = desc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
        desc.MaxAnisotropy = 1;
        // The comparison gives 1 where the reference depth is at or in front of the stored depth,
        // so a lit surface that equals the stored value passes.
        desc.ComparisonFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
        desc.MaxLOD = FLT_MAX;
        return;
    }
    switch (descriptor.m_filter) {
    // Filters 0 and 2 give the same point sampling.
    case 0:
    case 2: desc.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT; break;
    case 1: desc.Filter = D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT; break;
    case 3: desc.Filter = D3D12_FILTER_MIN_MAG_MIP_LINEAR; break;
    // An unknown filter is logged and replaced by point sampling, so the description still holds a
    // usable filter.
    default:
        NGL_log_callback("DX12: Unsupported texture filter type: %d\n", static_cast<int>(descriptor.m_filter));
        desc.Filter = D3D12_FILTER_MIN_MAG_MIP_POINT;
        break;
    }
    D3D12_TEXTURE_ADDRESS_MODE address = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
    switch (descriptor.m_wrap_mode) {
    case 0: break;
    case 1: address = D3D12_TEXTURE_ADDRESS_MODE_CLAMP; break;
    // After the log line the address mode stays at WRAP.
    default: NGL_log_callback("DX12: Unsupported warp mode: %d\n", static_cast<int>(descriptor.m_wrap_mode)); break;
    }
    desc.AddressU = desc.AddressV = desc.AddressW = address;
    desc.MipLODBias = 0.0f;
    desc.MaxAnisotropy = 1;
    // Has no effect with the filters above, as none of them is a comparison filter.
    desc.ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
    desc.MinLOD = 0.0f;
    // The last level's index is the limit: 10 levels give 9.0. The test for 0 keeps the unsigned
    // subtraction from wrapping to a huge value.
    desc.MaxLOD = descriptor.m_num_levels == 0 ? 0.0f : static_cast<float>(descriptor.m_num_levels - 1);
}

// The same settings as the shadow branch of D3D12_MakeSamplerDesc, in the form that is built into
// a root signature and so takes no slot in a sampler heap. A change to one belongs in the other
// too.
void D3D12_MakeShadowStaticSampler(uint32_t shader_register, D3D12_SHADER_VISIBILITY visibility,
                                   D3D12_STATIC_SAMPLER_DESC& desc)
{
    desc = {};
    desc.Filter = kShadowFilter;
    desc.AddressU = desc.AddressV = desc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    desc.MaxAnisotropy = 1;
    desc.ComparisonFunc = D3D12_COMPARISON_FUNC_LESS_EQUAL;
    // A static sampler offers only fixed border colours; with CLAMP addressing the border is never
    // read.
    desc.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
    desc.MaxLOD = FLT_MAX;
    desc.ShaderRegister = shader_register;
    desc.RegisterSpace = 0;
    desc.ShaderVisibility = visibility;
}

// Returns the caller's own pointer for other formats. For 8-bit RGB it returns a widened copy
// owned by temporaries, valid only as long as that list keeps it. The source must be tightly
// packed, with no padding between rows.
const void* D3D12_ExpandRGBToRGBA(const void* data, NGL_format format, uint32_t width, uint32_t height,
                                  std::vector<std::vector<uint8_t>>& temporaries)
{
    if (format != NGL_R8_G8_B8_UNORM && format != NGL_R8_G8_B8_SRGB)
        return data;
    // Widened before multiplying, so that large images do not overflow 32 bits.
    const size_t pixels = size_t{width} * height;
    std::vector<uint8_t> wide(pixels * 4);
    const auto* source = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < pixels; ++i) {
        // Pixel 2 is read from bytes 6 to 8 and written to bytes 8 to 10; its alpha goes to byte
        // 11.
        std::memcpy(&wide[i * 4], source + i * 3, 3);
        // Opaque, since the source has no alpha of its own.
        wide[i * 4 + 3] = 255;
    }
    // Moving hands over the heap block without copying the pixels. Pointers returned by earlier
    // calls also survive when the outer list grows, because the inner vectors are moved then as
    // well.
    temporaries.push_back(std::move(wide));
    return temporaries.back().data();
}

}  // namespace D3D12_backend

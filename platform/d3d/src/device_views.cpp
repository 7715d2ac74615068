// View creation: the resource's bind flag, the view format against the resource's family, the view
// dimension against the resource's, and the mip, slice or element ranges.

#include "device.h"
#include "view.h"

#include <algorithm>

namespace d3dref {
namespace {

// Has the same bits as the -1 that D3D11 descriptions use for "all remaining", so counts taken
// from a description need no translation.
constexpr UINT kAll = ~0u;

// What a view description says, in one shape for every view kind.
struct Request {
    // DXGI_FORMAT_UNKNOWN stands for the texture's own format until check() fills it in. For a
    // structured buffer it is the required value and stays.
    DXGI_FORMAT format;
    D3D11_RESOURCE_DIMENSION dimension;  // the resource kind the view dimension is for
    bool isArray, isMultisampled, isCube;
    UINT firstMip, mipCount;      // mipCount kAll: to the last level
    UINT firstSlice, sliceCount;  // sliceCount kAll: to the last slice
    // Only 3D textures use these. makeView resolves a depthCount of kAll for target views, since
    // the depth depends on the chosen mip level.
    UINT firstDepth = 0, depthCount = 0;
    UINT firstElement = 0, elementCount = 0;
    bool isRaw = false;
    UINT firstByte = 0, byteCount = 0;  // buffers, worked out from the elements
};

// Tests the mip and slice ranges and also writes the real counts over kAll, so later code can rely
// on plain numbers in the request.
std::string checkRange(const ResourceCore::Shape& s, Request& r) {
    // The first level is tested before the subtraction below, which would wrap below zero
    // otherwise. With 10 levels, a first level of 3 and kAll give 7 levels.
    if (r.firstMip >= s.mipLevels) return "first mip level past the last";
    if (r.mipCount == kAll) r.mipCount = s.mipLevels - r.firstMip;
    if (r.mipCount == 0 || r.firstMip + r.mipCount > s.mipLevels) return "mip levels out of range";
    if (r.firstSlice >= s.arraySize) return "first array slice past the last";
    if (r.sliceCount == kAll) r.sliceCount = s.arraySize - r.firstSlice;
    if (r.sliceCount == 0 || r.firstSlice + r.sliceCount > s.arraySize) return "array slices out of range";
    // Cubes are left out because they cover six slices without being marked as arrays. A
    // whole-resource request passes too, since it is marked as an array as soon as the texture has
    // more than one slice.
    if (!r.isArray && !r.isCube && r.sliceCount != 1) return "more than one slice in a view that is not an array";
    // 12 slices make two cubes and pass, while 8 leave a remainder of 2 and are refused.
    if (r.isCube && r.sliceCount % 6) return "cube view slices are not whole cubes";
    return {};
}

// Checks every rule common to the four view kinds; empty when the view may be made.
std::string check(ResourceCore& core, Request& r, UINT bindFlag, const char* bindName) {
    // Besides testing, this completes the request: buffers get their byte range, and textures get
    // a format and resolved counts. It must therefore run before rangeOf and before the format
    // rules.
    const ResourceCore::Shape& s = core.shape();
    if (!(s.bindFlags & bindFlag)) return std::string("resource was not created with ") + bindName;
    // After this test the resource's dimension also tells which fields of the request were filled
    // in, so the buffer branch can read the element fields.
    if (r.dimension != s.dimension) return "view dimension does not match the resource";
    if (s.dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        const bool isStructured = s.miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
        UINT elementBytes = 0;
        // The element size depends on the kind of buffer view: 4 bytes for raw, the structure
        // stride for structured, the format's size for typed. Raw is tested first, so a raw
        // request is judged by the raw rules even on a structured buffer.
        if (r.isRaw) {
            if (!(s.miscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS)) return "raw view of a buffer without raw views allowed";
            if (r.format != DXGI_FORMAT_R32_TYPELESS) return "raw view format is not R32_TYPELESS";
            elementBytes = 4;
        } else if (isStructured) {
            if (r.format != DXGI_FORMAT_UNKNOWN) return "structured buffer view with a format";
            elementBytes = s.structureStride;
        } else {
            const FormatInfo* info = formatInfo(r.format);
            if (!info || info->isTypeless || info->isDepth || info->blockSize > 1) return "buffer view format is not a typed element format";
            elementBytes = info->bytesPerElement;
        }
        if (r.elementCount == 0) return "buffer view of 0 elements";
        // The end is computed in 64 bits, since the element index plus count, or its product with
        // the size, could wrap in 32. In a 256-byte buffer of 16-byte elements, first 8 with count
        // 8 ends at exactly 256 and passes, and count 9 ends at 272 and is refused.
        if (static_cast<UINT64>(r.firstElement + static_cast<UINT64>(r.elementCount)) * elementBytes > s.width)
            return "buffer view past the end of the buffer";
        // Plain products are enough here, because the test above has bounded both by the buffer's
        // width.
        r.firstByte = r.firstElement * elementBytes;
        r.byteCount = r.elementCount * elementBytes;
        // Buffers have no mips, slices or samples, so the texture rules below do not apply.
        return {};
    }
    // The format is filled in before the compatibility test, so the tests here and the later
    // format rule all see the one the view will use.
    if (r.format == DXGI_FORMAT_UNKNOWN) r.format = s.format;
    if (!isViewFormatCompatible(s.format, r.format)) return "view format outside the resource's typeless family";
    const FormatInfo* info = formatInfo(r.format);
    // A typeless texture passes its typeless format on when the request names none, and that ends
    // here. Such a texture needs a description with a typed format, for instance R32_FLOAT over
    // R32_TYPELESS.
    if (!info || info->isTypeless) return "view format is typeless";
    // The comparison works both ways: a multisampled view needs a multisampled texture, and a
    // multisampled texture accepts no other view.
    if (r.isMultisampled != (s.sampleCount > 1)) return "multisampled view dimension does not match the resource";
    if (r.isCube && !(s.miscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE)) return "cube view of a texture that is not a cube";
    return checkRange(s, r);
}

// Copies the outcome of check() into the form the view objects take. Called earlier it would pass
// on unresolved kAll counts and an empty byte range.
ViewRange rangeOf(const ResourceCore& core, const Request& r) {
    ViewRange v;
    v.format = r.format;
    if (core.shape().dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        v.firstByte = r.firstByte;
        v.byteCount = r.byteCount;
        return v;
    }
    v.firstMip = r.firstMip;
    v.mipCount = r.mipCount;
    v.firstSlice = r.firstSlice;
    v.sliceCount = r.sliceCount;
    v.firstDepth = r.firstDepth;
    // kAll is left here only for a shader-resource view of a whole 3D texture, as makeView
    // resolves it for the target kinds. It becomes 0, the same value that a described 3D
    // shader-resource view carries.
    v.depthCount = r.depthCount == kAll ? 0 : r.depthCount;
    return v;
}

// The view a null description asks for: everything, in the resource's own format.
Request wholeResource(const ResourceCore& core, bool allowCube) {
    const ResourceCore::Shape& s = core.shape();
    // Only shader-resource views ask for cubes. For the other kinds a cube texture falls through
    // to the array case, so its six faces are seen as six slices.
    const bool isCube = allowCube && (s.miscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE);
    Request r{s.format, s.dimension, s.arraySize > 1 && !isCube, s.sampleCount > 1, isCube, 0, kAll, 0, kAll};
    // A structured buffer is the one kind whose element size is known without a description: 256
    // bytes with a stride of 16 give 16 elements. Other buffers keep a count of 0, which makeView
    // turns into a refusal.
    if (s.dimension == D3D11_RESOURCE_DIMENSION_BUFFER && (s.miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED)) {
        r.elementCount = s.width / s.structureStride;
    }
    if (s.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) r.depthCount = kAll;
    return r;
}

using R = D3D11_RESOURCE_DIMENSION;
constexpr R kBuffer = D3D11_RESOURCE_DIMENSION_BUFFER;
constexpr R k1D = D3D11_RESOURCE_DIMENSION_TEXTURE1D;
constexpr R k2D = D3D11_RESOURCE_DIMENSION_TEXTURE2D;
constexpr R k3D = D3D11_RESOURCE_DIMENSION_TEXTURE3D;

// Translates a shader-resource description into a Request. ViewDimension decides which union
// member is valid, so each case reads only its own. No ranges are judged here, and false means
// just that the dimension is not handled.
bool requestOf(const D3D11_SHADER_RESOURCE_VIEW_DESC& d, Request& r) {
    // The defaults are a 2D view of mip 0 and slice 0, one of each, so each case writes only what
    // differs. The overloads for the other view kinds start from the same values.
    r = {d.Format, k2D, false, false, false, 0, 1, 0, 1};
    switch (d.ViewDimension) {
    case D3D11_SRV_DIMENSION_BUFFER: r.dimension = kBuffer; r.firstElement = d.Buffer.FirstElement; r.elementCount = d.Buffer.NumElements; return true;
    // Raw access can be requested only through the extended form, because the plain buffer form
    // has no flags.
    case D3D11_SRV_DIMENSION_BUFFEREX: r.dimension = kBuffer; r.firstElement = d.BufferEx.FirstElement; r.elementCount = d.BufferEx.NumElements; r.isRaw = d.BufferEx.Flags & D3D11_BUFFEREX_SRV_FLAG_RAW; return true;
    case D3D11_SRV_DIMENSION_TEXTURE1D: r.dimension = k1D; r.firstMip = d.Texture1D.MostDetailedMip; r.mipCount = d.Texture1D.MipLevels; return true;
    case D3D11_SRV_DIMENSION_TEXTURE1DARRAY: r.dimension = k1D; r.isArray = true; r.firstMip = d.Texture1DArray.MostDetailedMip; r.mipCount = d.Texture1DArray.MipLevels; r.firstSlice = d.Texture1DArray.FirstArraySlice; r.sliceCount = d.Texture1DArray.ArraySize; return true;
    case D3D11_SRV_DIMENSION_TEXTURE2D: r.firstMip = d.Texture2D.MostDetailedMip; r.mipCount = d.Texture2D.MipLevels; return true;
    case D3D11_SRV_DIMENSION_TEXTURE2DARRAY: r.isArray = true; r.firstMip = d.Texture2DArray.MostDetailedMip; r.mipCount = d.Texture2DArray.MipLevels; r.firstSlice = d.Texture2DArray.FirstArraySlice; r.sliceCount = d.Texture2DArray.ArraySize; return true;
    // Multisampled textures have a single mip level, so the description has no mip fields and the
    // default of one level stands.
    case D3D11_SRV_DIMENSION_TEXTURE2DMS: r.isMultisampled = true; return true;
    case D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY: r.isMultisampled = true; r.isArray = true; r.firstSlice = d.Texture2DMSArray.FirstArraySlice; r.sliceCount = d.Texture2DMSArray.ArraySize; return true;
    case D3D11_SRV_DIMENSION_TEXTURE3D: r.dimension = k3D; r.firstMip = d.Texture3D.MostDetailedMip; r.mipCount = d.Texture3D.MipLevels; return true;
    case D3D11_SRV_DIMENSION_TEXTURECUBE: r.isCube = true; r.firstMip = d.TextureCube.MostDetailedMip; r.mipCount = d.TextureCube.MipLevels; r.sliceCount = 6; return true;
    // Cubes are counted in whole cubes but checked in slices: NumCubes 2 becomes 12. The first
    // face is already a slice index and is not multiplied.
    case D3D11_SRV_DIMENSION_TEXTURECUBEARRAY: r.isCube = true; r.firstMip = d.TextureCubeArray.MostDetailedMip; r.mipCount = d.TextureCubeArray.MipLevels; r.firstSlice = d.TextureCubeArray.First2DArrayFace; r.sliceCount = d.TextureCubeArray.NumCubes * 6; return true;
    default: return false;
    }
}

// A render target covers one mip level, so the cases set only firstMip and leave mipCount at 1.
bool requestOf(const D3D11_RENDER_TARGET_VIEW_DESC& d, Request& r) {
    r = {d.Format, k2D, false, false, false, 0, 1, 0, 1};
    switch (d.ViewDimension) {
    case D3D11_RTV_DIMENSION_TEXTURE1D: r.dimension = k1D; r.firstMip = d.Texture1D.MipSlice; return true;
    case D3D11_RTV_DIMENSION_TEXTURE1DARRAY: r.dimension = k1D; r.isArray = true; r.firstMip = d.Texture1DArray.MipSlice; r.firstSlice = d.Texture1DArray.FirstArraySlice; r.sliceCount = d.Texture1DArray.ArraySize; return true;
    case D3D11_RTV_DIMENSION_TEXTURE2D: r.firstMip = d.Texture2D.MipSlice; return true;
    case D3D11_RTV_DIMENSION_TEXTURE2DARRAY: r.isArray = true; r.firstMip = d.Texture2DArray.MipSlice; r.firstSlice = d.Texture2DArray.FirstArraySlice; r.sliceCount = d.Texture2DArray.ArraySize; return true;
    case D3D11_RTV_DIMENSION_TEXTURE2DMS: r.isMultisampled = true; return true;
    case D3D11_RTV_DIMENSION_TEXTURE2DMSARRAY: r.isMultisampled = true; r.isArray = true; r.firstSlice = d.Texture2DMSArray.FirstArraySlice; r.sliceCount = d.Texture2DMSArray.ArraySize; return true;
    // Depth slices are kept apart from array slices. A WSize of -1 equals kAll and means the
    // slices from FirstWSlice to the end, which makeView works out once the mip level is known.
    case D3D11_RTV_DIMENSION_TEXTURE3D: r.dimension = k3D; r.firstMip = d.Texture3D.MipSlice; r.firstDepth = d.Texture3D.FirstWSlice; r.depthCount = d.Texture3D.WSize; return true;
    default: return false;
    }
}

// Depth-stencil views have no buffer or 3D form, so those dimensions do not appear. The
// description's Flags are not carried in the Request, and CreateDepthStencilView checks them
// itself.
bool requestOf(const D3D11_DEPTH_STENCIL_VIEW_DESC& d, Request& r) {
    r = {d.Format, k2D, false, false, false, 0, 1, 0, 1};
    switch (d.ViewDimension) {
    case D3D11_DSV_DIMENSION_TEXTURE1D: r.dimension = k1D; r.firstMip = d.Texture1D.MipSlice; return true;
    case D3D11_DSV_DIMENSION_TEXTURE1DARRAY: r.dimension = k1D; r.isArray = true; r.firstMip = d.Texture1DArray.MipSlice; r.firstSlice = d.Texture1DArray.FirstArraySlice; r.sliceCount = d.Texture1DArray.ArraySize; return true;
    case D3D11_DSV_DIMENSION_TEXTURE2D: r.firstMip = d.Texture2D.MipSlice; return true;
    case D3D11_DSV_DIMENSION_TEXTURE2DARRAY: r.isArray = true; r.firstMip = d.Texture2DArray.MipSlice; r.firstSlice = d.Texture2DArray.FirstArraySlice; r.sliceCount = d.Texture2DArray.ArraySize; return true;
    case D3D11_DSV_DIMENSION_TEXTURE2DMS: r.isMultisampled = true; return true;
    case D3D11_DSV_DIMENSION_TEXTURE2DMSARRAY: r.isMultisampled = true; r.isArray = true; r.firstSlice = d.Texture2DMSArray.FirstArraySlice; r.sliceCount = d.Texture2DMSArray.ArraySize; return true;
    default: return false;
    }
}

// There is no multisampled case, so only a null description can produce a multisampled request for
// this kind, and uavFormat refuses that. Of the buffer flags only the raw one is carried over.
bool requestOf(const D3D11_UNORDERED_ACCESS_VIEW_DESC& d, Request& r) {
    r = {d.Format, k2D, false, false, false, 0, 1, 0, 1};
    switch (d.ViewDimension) {
    case D3D11_UAV_DIMENSION_BUFFER: r.dimension = kBuffer; r.firstElement = d.Buffer.FirstElement; r.elementCount = d.Buffer.NumElements; r.isRaw = d.Buffer.Flags & D3D11_BUFFER_UAV_FLAG_RAW; return true;
    case D3D11_UAV_DIMENSION_TEXTURE1D: r.dimension = k1D; r.firstMip = d.Texture1D.MipSlice; return true;
    case D3D11_UAV_DIMENSION_TEXTURE1DARRAY: r.dimension = k1D; r.isArray = true; r.firstMip = d.Texture1DArray.MipSlice; r.firstSlice = d.Texture1DArray.FirstArraySlice; r.sliceCount = d.Texture1DArray.ArraySize; return true;
    case D3D11_UAV_DIMENSION_TEXTURE2D: r.firstMip = d.Texture2D.MipSlice; return true;
    case D3D11_UAV_DIMENSION_TEXTURE2DARRAY: r.isArray = true; r.firstMip = d.Texture2DArray.MipSlice; r.firstSlice = d.Texture2DArray.FirstArraySlice; r.sliceCount = d.Texture2DArray.ArraySize; return true;
    case D3D11_UAV_DIMENSION_TEXTURE3D: r.dimension = k3D; r.firstMip = d.Texture3D.MipSlice; r.firstDepth = d.Texture3D.FirstWSlice; r.depthCount = d.Texture3D.WSize; return true;
    default: return false;
    }
}

// The description a view made without one reports: the whole resource, as resolved (shader-resource
// views; the other kinds report their format only).
template <class Desc>
void describeWhole(const Request&, Desc& d) {
    d = Desc{};
}

// Overload resolution prefers this non-template function for shader-resource descriptions, and the
// template takes the other three. The request must already be resolved, so that real counts are
// reported and not kAll.
void describeWhole(const Request& r, D3D11_SHADER_RESOURCE_VIEW_DESC& d) {
    d = {};
    d.Format = r.format;
    switch (r.dimension) {
    case kBuffer:
        d.ViewDimension = D3D11_SRV_DIMENSION_BUFFER;
        d.Buffer.FirstElement = r.firstElement;
        d.Buffer.NumElements = r.elementCount;
        break;
    case k1D:
        d.ViewDimension = r.isArray ? D3D11_SRV_DIMENSION_TEXTURE1DARRAY : D3D11_SRV_DIMENSION_TEXTURE1D;
        // Writing the array member serves both dimensions. The plain 1D member shares the union
        // and begins with the same two mip fields, so it reads correctly as well. The 2D case
        // below relies on the same layout.
        d.Texture1DArray = {r.firstMip, r.mipCount, r.firstSlice, r.sliceCount};
        break;
    case k3D:
        d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE3D;
        d.Texture3D = {r.firstMip, r.mipCount};
        break;
    default:
        // Cubes are tested first because wholeResource does not mark them as arrays, and they
        // would otherwise be described as plain 2D textures. 12 slices are reported as an array of
        // 2 cubes, and 6 as a single cube.
        if (r.isCube && r.sliceCount > 6) {
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBEARRAY;
            d.TextureCubeArray = {r.firstMip, r.mipCount, r.firstSlice, r.sliceCount / 6};
        } else if (r.isCube) {
            d.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
            d.TextureCube = {r.firstMip, r.mipCount};
        } else if (r.isMultisampled) {
            d.ViewDimension = r.isArray ? D3D11_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D11_SRV_DIMENSION_TEXTURE2DMS;
            d.Texture2DMSArray = {r.firstSlice, r.sliceCount};
        } else {
            d.ViewDimension = r.isArray ? D3D11_SRV_DIMENSION_TEXTURE2DARRAY : D3D11_SRV_DIMENSION_TEXTURE2D;
            d.Texture2DArray = {r.firstMip, r.mipCount, r.firstSlice, r.sliceCount};
        }
    }
}

// The path shared by all view kinds: find the resource, build the request, check it, apply the
// kind's own format rule, then create the view. The order matters because check() fills in values
// that the later steps read.
template <class Object, class Interface, class Desc>
HRESULT makeView(Device& device, const char* call, ID3D11Resource* resource, const Desc* pDesc, Interface** out,
                 UINT bindFlag, const char* bindName, bool allowCube,
                 std::string (*formatRule)(const FormatInfo&, const Request&)) {
    if (out) *out = nullptr;
    ResourceCore* core = resourceOf(resource);
    // The null test comes first so that core->object() is reached only for a real resource. A
    // resource of another device is refused with the same message.
    if (!core || !device.owns(&core->object())) return device.refuse(call, "not a resource of this device");
    Request r{};
    if (pDesc) {
        if (!requestOf(*pDesc, r)) return device.refuse(call, "unknown view dimension");
    } else {
        r = wholeResource(*core, allowCube);
        // Without this a null description on a texture with several mips would ask for all of
        // them, and rtvFormat would refuse the view.
        if (bindFlag != D3D11_BIND_SHADER_RESOURCE) r.mipCount = 1;  // target views see one level
        // Handled before check() so that the message says a description is needed, and not merely
        // that the view has 0 elements.
        if (core->shape().dimension == D3D11_RESOURCE_DIMENSION_BUFFER && r.elementCount == 0)
            return device.refuse(call, "a view of a buffer that is not structured needs a description");
    }
    if (std::string why = check(*core, r, bindFlag, bindName); !why.empty()) return device.refuse(call, why);
    if (core->shape().dimension != D3D11_RESOURCE_DIMENSION_BUFFER) {
        // The lookup can be dereferenced because check() has already refused textures whose format
        // has no entry. Buffers skip this step, as their format was settled in check().
        if (std::string why = formatRule(*formatInfo(r.format), r); !why.empty()) return device.refuse(call, why);
        if (core->shape().dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D && bindFlag != D3D11_BIND_SHADER_RESOURCE) {
            // Depth halves with each level and stops at 1: a texture 16 deep has 4 slices at mip
            // 2. The shift is in range because check() has confirmed that the level exists.
            const UINT depth = std::max(1u, core->shape().depth >> r.firstMip);
            // Taking the minimum keeps the subtraction from wrapping. With 4 slices, a start of 1
            // gives 3, and a start of 6 gives 0, which the next test refuses.
            if (r.depthCount == kAll) r.depthCount = depth - std::min(depth, r.firstDepth);
            if (r.firstDepth + r.depthCount > depth || r.depthCount == 0) return device.refuse(call, "depth slices out of range");
        }
    }
    // Placed after every check, so a null output pointer still reports errors and returns S_FALSE
    // only for a view that could be made.
    if (!out) return S_FALSE;
    Desc desc{};
    if (pDesc) {
        desc = *pDesc;
    } else {
        describeWhole(r, desc);
        // For the target kinds describeWhole leaves the description zeroed, so the resolved format
        // has to be written here.
        desc.Format = r.format;
    }
    *out = new Object(device, *core, rangeOf(*core, r), desc);
    return S_OK;
}

// The four format rules share one signature so that makeView can take any of them as a pointer. A
// depth texture is read through a colour format of its family, such as R32_FLOAT in place of
// D32_FLOAT.
std::string srvFormat(const FormatInfo& f, const Request&) {
    return f.isDepth ? "a depth format cannot be read: use its readable form" : std::string{};
}
std::string rtvFormat(const FormatInfo& f, const Request& r) {
    if (!f.isRenderable) return "format cannot be a render target";
    // requestOf and the null-description path both give one mip for render targets, so this holds
    // the rule should either of them change.
    return r.mipCount == 1 ? std::string{} : "render-target view of more than one mip";
}
std::string dsvFormat(const FormatInfo& f, const Request&) {
    return f.isDepth ? std::string{} : "depth-stencil view format is not a depth format";
}
// Writes go straight to typed elements, which excludes depth, block-compressed and sRGB formats.
// The multisample test catches a null description on a multisampled texture, which check()
// accepts.
std::string uavFormat(const FormatInfo& f, const Request& r) {
    if (f.isDepth || f.blockSize > 1 || f.isSrgb) return "format cannot be written through an unordered-access view";
    return r.isMultisampled ? "unordered access to a multisampled texture" : std::string{};
}

} // namespace

// The only kind that allows cubes, so a null description on a cube texture gives a cube view, or a
// cube array when there are more than six slices.
HRESULT Device::CreateShaderResourceView(ID3D11Resource* pResource, const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc, ID3D11ShaderResourceView** ppSRView) {
    return makeView<ShaderResourceView>(*this, "CreateShaderResourceView", pResource, pDesc, ppSRView,
                                        D3D11_BIND_SHADER_RESOURCE, "the shader-resource bind flag", true, srvFormat);
}

HRESULT Device::CreateRenderTargetView(ID3D11Resource* pResource, const D3D11_RENDER_TARGET_VIEW_DESC* pDesc, ID3D11RenderTargetView** ppRTView) {
    return makeView<RenderTargetView>(*this, "CreateRenderTargetView", pResource, pDesc, ppRTView,
                                      D3D11_BIND_RENDER_TARGET, "the render-target bind flag", false, rtvFormat);
}

// The two read-only bits are the only flags accepted. They are tested here because makeView is
// generic and does not look at Flags.
HRESULT Device::CreateDepthStencilView(ID3D11Resource* pResource, const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc, ID3D11DepthStencilView** ppDepthStencilView) {
    if (pDesc && (pDesc->Flags & ~(D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL)))
        return refuse("CreateDepthStencilView", "unknown flags");
    return makeView<DepthStencilView>(*this, "CreateDepthStencilView", pResource, pDesc, ppDepthStencilView,
                                      D3D11_BIND_DEPTH_STENCIL, "the depth-stencil bind flag", false, dsvFormat);
}

// Append and counter views need structured elements. That rule is applied here because the Request
// has no field for those two flags.
HRESULT Device::CreateUnorderedAccessView(ID3D11Resource* pResource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* pDesc, ID3D11UnorderedAccessView** ppUAView) {
    if (pDesc && pDesc->ViewDimension == D3D11_UAV_DIMENSION_BUFFER &&
        (pDesc->Buffer.Flags & (D3D11_BUFFER_UAV_FLAG_APPEND | D3D11_BUFFER_UAV_FLAG_COUNTER))) {
        ResourceCore* core = resourceOf(pResource);
        // A null core is left alone on purpose: makeView then refuses the call with its own
        // message about the resource.
        if (core && !(core->shape().miscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED))
            return refuse("CreateUnorderedAccessView", "append or counter view of a buffer that is not structured");
    }
    return makeView<UnorderedAccessView>(*this, "CreateUnorderedAccessView", pResource, pDesc, ppUAView,
                                         D3D11_BIND_UNORDERED_ACCESS, "the unordered-access bind flag", false, uavFormat);
}

} // namespace d3dref

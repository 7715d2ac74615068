// Buffer and texture creation: description checks, then host memory filled from the initial data.

#include "device.h"
#include "resource.h"

#include <algorithm>
#include <cstring>

namespace d3dref {
namespace {

// The low eight bits run from vertex buffer (0x1) to unordered access (0x80). A higher bit, such
// as the decoder bind at 0x200, is refused as unknown.
constexpr UINT kKnownBindFlags = 0xff;
constexpr UINT kKnownCpuFlags = D3D11_CPU_ACCESS_READ | D3D11_CPU_ACCESS_WRITE;
// The binds through which the GPU writes. Immutable and dynamic resources may have none of them.
constexpr UINT kOutputBinds = D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_UNORDERED_ACCESS |
                              D3D11_BIND_STREAM_OUTPUT;

// Usage against bind flags and CPU access, common to buffers and textures. Empty when valid.
std::string checkUsage(D3D11_USAGE usage, UINT bind, UINT cpu, bool hasData) {
    // Unknown bits are sorted out first, so the cases below deal only with flags they know.
    if (bind & ~kKnownBindFlags) return "unknown bind flags";
    if (cpu & ~kKnownCpuFlags) return "unknown CPU access flags";
    switch (usage) {
    case D3D11_USAGE_DEFAULT:
        if (cpu) return "default usage with CPU access";
        return {};
    case D3D11_USAGE_IMMUTABLE:
        if (cpu) return "immutable usage with CPU access";
        if (bind & kOutputBinds) return "immutable usage bound for output";
        // Nothing can write an immutable resource after creation, so its contents have to arrive
        // now. This is the only usage that looks at hasData.
        if (!hasData) return "immutable usage without initial data";
        return {};
    case D3D11_USAGE_DYNAMIC:
        // An equality test, so no CPU access at all fails here, and so does read combined with
        // write.
        if (cpu != D3D11_CPU_ACCESS_WRITE) return "dynamic usage needs CPU write access only";
        if (bind & kOutputBinds) return "dynamic usage bound for output";
        return {};
    case D3D11_USAGE_STAGING:
        // Staging resources only carry copies between CPU and GPU, so they take no pipeline bind
        // but need at least one kind of CPU access.
        if (bind) return "staging usage with bind flags";
        if (!cpu) return "staging usage without CPU access";
        return {};
    }
    // Reached when the caller passes a number outside the four enum values.
    return "unknown usage";
}

// Returns the first broken rule as text, or an empty string when the description is valid. The
// zero-size test comes first because 0 would pass every multiple-of test further down.
std::string checkBuffer(const D3D11_BUFFER_DESC& d, bool hasData) {
    if (d.ByteWidth == 0) return "ByteWidth is 0";
    if (std::string why = checkUsage(d.Usage, d.BindFlags, d.CPUAccessFlags, hasData); !why.empty()) return why;
    if (d.BindFlags & D3D11_BIND_DEPTH_STENCIL) return "a buffer cannot be a depth-stencil target";
    if (d.BindFlags & D3D11_BIND_CONSTANT_BUFFER) {
        if (d.BindFlags != D3D11_BIND_CONSTANT_BUFFER) return "constant buffers take no other bind flag";
        // Constant buffers are made of 16-byte registers: 112 bytes pass as seven of them, while
        // 100 leave a remainder of 4 and are refused.
        if (d.ByteWidth % 16) return "constant buffer ByteWidth is not a multiple of 16";
        // The limit is 4096 elements of 16 bytes. Exactly 65536 passes, and the next multiple,
        // 65552, does not.
        if (d.ByteWidth > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16) return "constant buffer larger than 65536 bytes";
    }
    const UINT knownMisc = D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS |
                           D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS | D3D11_RESOURCE_MISC_BUFFER_STRUCTURED;
    if (d.MiscFlags & ~knownMisc) return "misc flags that apply to textures only";
    if (d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_STRUCTURED) {
        // Has to come before the ByteWidth test below, which divides by the stride.
        if (d.StructureByteStride == 0) return "structured buffer without StructureByteStride";
        if (d.StructureByteStride % 4 || d.StructureByteStride > 2048) return "StructureByteStride is not a multiple of 4 up to 2048";
        // The buffer must hold whole elements: with a stride of 12, 48 bytes make four elements,
        // while 50 would leave 2 bytes over.
        if (d.ByteWidth % d.StructureByteStride) return "ByteWidth is not a multiple of StructureByteStride";
        if (d.MiscFlags & (D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS | D3D11_RESOURCE_MISC_DRAWINDIRECT_ARGS))
            return "structured buffer also raw or indirect-argument";
        if (d.BindFlags & (D3D11_BIND_VERTEX_BUFFER | D3D11_BIND_INDEX_BUFFER)) return "structured buffer bound as vertex or index buffer";
    }
    // Raw views address the buffer in 32-bit words, so its size has to be a whole number of them.
    if ((d.MiscFlags & D3D11_RESOURCE_MISC_BUFFER_ALLOW_RAW_VIEWS) && d.ByteWidth % 4) return "raw buffer ByteWidth is not a multiple of 4";
    return {};
}

// Inclusive upper bounds for one texture type. An axis the type does not have is given the limit
// 1, which matches the 1 its Shape carries there.
struct TextureLimits {
    UINT maxWidth, maxHeight, maxDepth, maxArray;
};

// Checks the rules common to the three texture types and returns the first broken one, or an empty
// string. It also changes the shape: a mip count of 0 is replaced by the real one, which the
// caller copies into its description.
std::string checkTexture(ResourceCore::Shape& s, const TextureLimits& limits, bool hasData, UINT sampleQuality,
                         Device& device) {
    const FormatInfo* info = formatInfo(s.format);
    if (!info) return "unknown format " + std::to_string(s.format);
    if (s.width == 0 || s.height == 0 || s.depth == 0) return "a dimension is 0";
    if (s.width > limits.maxWidth || s.height > limits.maxHeight || s.depth > limits.maxDepth) return "a dimension is too large";
    if (s.arraySize == 0 || s.arraySize > limits.maxArray) return "ArraySize out of range";
    // Computed after the size checks, so the dimensions are known to be non-zero and within
    // limits. A 256x256 texture has 9 levels, from 256 down to 1.
    const UINT fullChain = fullMipCount(s.width, s.height, s.depth);
    // Resolved before the later rules, so they see the true count: a dynamic 16x16 texture with
    // MipLevels 0 becomes five levels and is refused as having more than one subresource.
    if (s.mipLevels == 0) s.mipLevels = fullChain;
    if (s.mipLevels > fullChain) return "more mip levels than the full chain";
    if (std::string why = checkUsage(s.usage, s.bindFlags, s.cpuAccessFlags, hasData); !why.empty()) return why;
    const UINT textureBinds = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_DEPTH_STENCIL |
                              D3D11_BIND_UNORDERED_ACCESS;
    if (s.bindFlags & ~textureBinds) return "bind flags that apply to buffers only";
    if (s.usage == D3D11_USAGE_DYNAMIC && (s.mipLevels != 1 || s.arraySize != 1)) return "dynamic texture with more than one subresource";
    // Compressed formats store 4x4 blocks, so a width of 8 is fine and 6 is not. Only the top
    // level is tested; smaller mips may fall below a block.
    if (info->blockSize > 1 && (s.width % 4 || s.height % 4)) return "block-compressed size is not a multiple of 4";
    if ((s.bindFlags & D3D11_BIND_DEPTH_STENCIL)) {
        // Asks about the format's family instead of info->isDepth, so the answer does not hang on
        // this one format being marked as depth.
        if (!familyHasDepth(s.format)) return "depth-stencil bind on a format without a depth form";
        if (s.bindFlags & (D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS)) return "depth-stencil texture also bound as colour target";
        if (s.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) return "depth-stencil bind on a 3D texture";
    }
    if ((s.bindFlags & D3D11_BIND_RENDER_TARGET) && (info->blockSize > 1 || s.format == DXGI_FORMAT_R9G9B9E5_SHAREDEXP))
        return "render-target bind on a format that cannot be rendered";
    // Staging is exempt because checkUsage allows it no bind flags, so a depth staging texture
    // could never meet this rule.
    if (info->isDepth && !(s.bindFlags & D3D11_BIND_DEPTH_STENCIL) && s.usage != D3D11_USAGE_STAGING)
        return "depth format without depth-stencil bind";
    const UINT knownMisc = D3D11_RESOURCE_MISC_GENERATE_MIPS | D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_TEXTURECUBE;
    if (s.miscFlags & ~knownMisc) return "misc flags that apply to buffers only";
    if (s.miscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) {
        const UINT needed = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
        // Both binds are required, as each level is read as a shader resource and the next one
        // rendered from it. Comparing with the whole mask refuses a texture that has just one of
        // them.
        if ((s.bindFlags & needed) != needed) return "GENERATE_MIPS without shader-resource and render-target binds";
    }
    if (s.miscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) {
        if (s.dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D) return "TEXTURECUBE on a texture that is not 2D";
        // Six slices make one cube and twelve make an array of two; eight would leave a cube
        // incomplete. An ArraySize of 0 was refused earlier.
        if (s.arraySize % 6) return "cube texture ArraySize is not a multiple of 6";
        if (s.width != s.height) return "cube texture faces are not square";
    }
    if (s.sampleCount != 1) {
        UINT levels = 0;
        // The result code can be ignored: the call sets levels to 0 before its own checks, so a
        // failure is seen as no support. A sample count of 0 also enters this branch and is
        // refused that way.
        device.CheckMultisampleQualityLevels(s.format, s.sampleCount, &levels);
        if (levels == 0 || sampleQuality >= levels) return "sample count or quality not supported for the format";
        // The count is already resolved here, so a multisampled texture larger than 1x1 has to ask
        // for one level explicitly; 0 would expand to the full chain.
        if (s.mipLevels != 1) return "multisampled texture with mip levels";
        if (s.usage != D3D11_USAGE_DEFAULT || (s.bindFlags & D3D11_BIND_UNORDERED_ACCESS)) return "multisampled texture must be default usage without unordered access";
        if (hasData) return "multisampled texture with initial data";
    } else if (sampleQuality != 0) {
        return "sample quality without multisampling";
    }
    return {};
}

// Copies initial data into every subresource; empty when the data is sound.
std::string fill(ResourceCore& core, const D3D11_SUBRESOURCE_DATA* data) {
    // Having no initial data is valid and leaves the storage as the object's constructor made it.
    if (!data) return {};
    // The caller's array needs one entry per subresource, in the same order: a texture with 3 mips
    // and 2 array slices reads 6 entries.
    for (UINT i = 0; i < core.subresourceCount(); ++i) {
        Subresource& sub = *core.subresource(i);
        const D3D11_SUBRESOURCE_DATA& in = data[i];
        if (!in.pSysMem) return "initial data of subresource " + std::to_string(i) + " is null";
        const BYTE* src = static_cast<const BYTE*>(in.pSysMem);
        // A buffer is one run of bytes, so it is copied whole and the caller's pitches are
        // ignored.
        if (core.shape().dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
            std::memcpy(sub.bytes.data(), src, sub.bytes.size());
            continue;
        }
        // Derived from the stored pitches instead of the height, so it gives rows of blocks for
        // compressed formats. A depthPitch of 256 with a rowPitch of 64 makes 4 rows.
        const UINT rows = sub.depthPitch / sub.rowPitch;
        // With a single row the pitch is only ever multiplied by 0, so a 1D texture may leave it
        // at 0. The slice pitch below is likewise checked only when there is more than one slice.
        if (in.SysMemPitch < sub.rowPitch && rows > 1) return "SysMemPitch of subresource " + std::to_string(i) + " is shorter than a row";
        if (sub.depth > 1 && in.SysMemSlicePitch < sub.rowPitch * rows) return "SysMemSlicePitch of subresource " + std::to_string(i) + " is shorter than a slice";
        // Source and destination advance by their own pitches and only the stored row length is
        // copied, so padding in the caller's rows is skipped. With a rowPitch of 16 and a
        // SysMemPitch of 20, row 2 is read at offset 40 and written at 32.
        for (UINT z = 0; z < sub.depth; ++z)
            for (UINT row = 0; row < rows; ++row)
                std::memcpy(sub.bytes.data() + z * sub.depthPitch + row * sub.rowPitch,
                            src + static_cast<size_t>(z) * in.SysMemSlicePitch + static_cast<size_t>(row) * in.SysMemPitch, sub.rowPitch);
    }
    return {};
}

// Last step of the four creation calls, run once the description has passed. Object is the
// concrete class, while desc and shape describe the same resource in API form and in common form.
template <class Object, class Interface, class Desc>
HRESULT finish(Device& device, const char* call, const Desc& desc, const ResourceCore::Shape& shape,
               const D3D11_SUBRESOURCE_DATA* data, Interface** out) {
    // Without an output pointer the call only validates. It stops before anything is allocated, so
    // the contents of the initial data are not checked.
    if (!out) return S_FALSE;
    auto* object = new Object(device, desc, shape);
    if (std::string why = fill(*object, data); !why.empty()) {
        // Gives up the only reference to the half-filled object. The caller's pointer stays null,
        // because each creation method cleared it at the start.
        object->Release();
        return device.refuse(call, why);
    }
    *out = object;
    return S_OK;
}

} // namespace

HRESULT Device::CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Buffer** ppBuffer) {
    // Cleared before any check, so every failure leaves the caller with null instead of a stale
    // pointer.
    if (ppBuffer) *ppBuffer = nullptr;
    if (!pDesc) return refuse("CreateBuffer", "no description");
    if (std::string why = checkBuffer(*pDesc, pInitialData != nullptr); !why.empty()) return refuse("CreateBuffer", why);
    // A buffer is described as a texture of ByteWidth x 1 x 1 with one mip, one slice and one
    // sample, which gives it a single subresource.
    const ResourceCore::Shape shape{D3D11_RESOURCE_DIMENSION_BUFFER, DXGI_FORMAT_UNKNOWN, pDesc->Usage,
                                    pDesc->BindFlags, pDesc->CPUAccessFlags, pDesc->MiscFlags, pDesc->ByteWidth, 1, 1,
                                    1, 1, 1, pDesc->StructureByteStride};
    return finish<Buffer>(*this, "CreateBuffer", *pDesc, shape, pInitialData, ppBuffer);
}

HRESULT Device::CreateTexture1D(const D3D11_TEXTURE1D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture1D** ppTexture1D) {
    if (ppTexture1D) *ppTexture1D = nullptr;
    if (!pDesc) return refuse("CreateTexture1D", "no description");
    // Not const, because checkTexture writes the resolved mip count into it. Height, depth and
    // sample count are fixed at 1.
    ResourceCore::Shape shape{D3D11_RESOURCE_DIMENSION_TEXTURE1D, pDesc->Format, pDesc->Usage, pDesc->BindFlags,
                              pDesc->CPUAccessFlags, pDesc->MiscFlags, pDesc->Width, 1, 1, pDesc->MipLevels,
                              pDesc->ArraySize, 1, 0};
    const TextureLimits limits{D3D11_REQ_TEXTURE1D_U_DIMENSION, 1, 1, D3D11_REQ_TEXTURE1D_ARRAY_AXIS_DIMENSION};
    if (std::string why = checkTexture(shape, limits, pInitialData != nullptr, 0, *this); !why.empty()) return refuse("CreateTexture1D", why);
    // The object gets a copy of the description with the real level count, so a request for 0
    // levels is not stored as 0.
    D3D11_TEXTURE1D_DESC desc = *pDesc;
    desc.MipLevels = shape.mipLevels;
    return finish<Texture1D>(*this, "CreateTexture1D", desc, shape, pInitialData, ppTexture1D);
}

HRESULT Device::CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture2D** ppTexture2D) {
    if (ppTexture2D) *ppTexture2D = nullptr;
    if (!pDesc) return refuse("CreateTexture2D", "no description");
    ResourceCore::Shape shape{D3D11_RESOURCE_DIMENSION_TEXTURE2D, pDesc->Format, pDesc->Usage, pDesc->BindFlags,
                              pDesc->CPUAccessFlags, pDesc->MiscFlags, pDesc->Width, pDesc->Height, 1,
                              pDesc->MipLevels, pDesc->ArraySize, pDesc->SampleDesc.Count, 0};
    const TextureLimits limits{D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION, D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION, 1,
                               D3D11_REQ_TEXTURE2D_ARRAY_AXIS_DIMENSION};
    // Quality travels as a separate argument because the shape holds only the sample count. The 1D
    // and 3D calls pass 0 for it.
    if (std::string why = checkTexture(shape, limits, pInitialData != nullptr, pDesc->SampleDesc.Quality, *this); !why.empty())
        return refuse("CreateTexture2D", why);
    D3D11_TEXTURE2D_DESC desc = *pDesc;
    desc.MipLevels = shape.mipLevels;
    return finish<Texture2D>(*this, "CreateTexture2D", desc, shape, pInitialData, ppTexture2D);
}

HRESULT Device::CreateTexture3D(const D3D11_TEXTURE3D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture3D** ppTexture3D) {
    if (ppTexture3D) *ppTexture3D = nullptr;
    if (!pDesc) return refuse("CreateTexture3D", "no description");
    // A 3D texture has depth in place of array slices, so its array size is fixed at 1, as is the
    // limit below.
    ResourceCore::Shape shape{D3D11_RESOURCE_DIMENSION_TEXTURE3D, pDesc->Format, pDesc->Usage, pDesc->BindFlags,
                              pDesc->CPUAccessFlags, pDesc->MiscFlags, pDesc->Width, pDesc->Height, pDesc->Depth,
                              pDesc->MipLevels, 1, 1, 0};
    const TextureLimits limits{D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION, D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION,
                               D3D11_REQ_TEXTURE3D_U_V_OR_W_DIMENSION, 1};
    if (std::string why = checkTexture(shape, limits, pInitialData != nullptr, 0, *this); !why.empty()) return refuse("CreateTexture3D", why);
    D3D11_TEXTURE3D_DESC desc = *pDesc;
    desc.MipLevels = shape.mipLevels;
    return finish<Texture3D>(*this, "CreateTexture3D", desc, shape, pInitialData, ppTexture3D);
}

HRESULT Device::CheckMultisampleQualityLevels(DXGI_FORMAT Format, UINT SampleCount, UINT* pNumQualityLevels) {
    if (!pNumQualityLevels) return E_INVALIDARG;
    *pNumQualityLevels = 0;
    // Counts outside 1 to 32 are an error. Counts inside that range that are not supported, such
    // as 3 or 16, succeed with 0 levels.
    if (SampleCount == 0 || SampleCount > D3D11_MAX_MULTISAMPLE_SAMPLE_COUNT) return E_INVALIDARG;
    const FormatInfo* info = formatInfo(Format);
    if (!info) return E_INVALIDARG;
    const bool isPowerOfTwoUpTo8 = SampleCount == 1 || SampleCount == 2 || SampleCount == 4 || SampleCount == 8;
    const bool canMultisample = info->isRenderable || info->isDepth || familyHasDepth(Format) || info->isTypeless;
    // One sample works for any known format, compressed ones included. With 4 samples a renderable
    // uncompressed format gets 1 level, while a block-compressed one stays at 0.
    if (isPowerOfTwoUpTo8 && (SampleCount == 1 || (canMultisample && info->blockSize == 1))) *pNumQualityLevels = 1;
    return S_OK;
}

} // namespace d3dref

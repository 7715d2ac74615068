// The immediate context's work on memory: maps, uploads, copies, resolves, mip generation, clears
// and discards, all carried out at once on the resources' host memory; and queries.

#include "context.h"

#include "device.h"
#include "objects.h"
#include "view.h"

#include <algorithm>
#include <cstring>

namespace d3dref {
namespace {

constexpr auto kManipulation = D3D11_MESSAGE_CATEGORY_RESOURCE_MANIPULATION;

// The bytes of one element (texel or block) at (x, y, z) of a subresource's first sample.
BYTE* elementAt(Subresource& sub, const FormatInfo& info, UINT x, UINT y, UINT z) {
    // x and y are in texels and are divided down to blocks. In a format of 4 x 4 blocks with 8
    // bytes each, (8, 4, 0) lies one row pitch plus 16 bytes from the start.
    return sub.bytes.data() + static_cast<size_t>(z) * sub.depthPitch + static_cast<size_t>(y / info.blockSize) * sub.rowPitch +
           static_cast<size_t>(x / info.blockSize) * info.bytesPerElement;
}

// Writes one element pattern over the part of a subresource a view covers (every sample).
void fillSubresource(Subresource& sub, const ResourceCore& core, const ViewRange& range, const BYTE* element, UINT elementBytes) {
    // In a buffer only whole elements inside the view's byte range are written: a range of 10
    // bytes with 4-byte elements fills 8 and leaves the last 2 alone.
    if (core.shape().dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        for (UINT at = range.firstByte; at + elementBytes <= range.firstByte + range.byteCount; at += elementBytes)
            std::memcpy(sub.bytes.data() + at, element, elementBytes);
        return;
    }
    // Only a 3D texture has its depth range narrowed by the view; array slices are separate
    // subresources, which the caller picks.
    const bool is3D = core.shape().dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    const UINT firstZ = is3D ? range.firstDepth : 0;
    // A depthCount of 0 means up to the last slice, and a count that is too large is cut: first
    // slice 2 with count 4 in a depth of 5 covers slices 2 to 4.
    const UINT lastZ = is3D && range.depthCount ? std::min(sub.depth, range.firstDepth + range.depthCount) : sub.depth;
    // Samples lie one after another, each a complete image of this size, with sample 0 first.
    const size_t sampleBytes = static_cast<size_t>(sub.depthPitch) * sub.depth;
    // Derived from the pitches rather than the height, so for block-compressed formats it counts
    // rows of blocks.
    const UINT rows = sub.depthPitch / sub.rowPitch;
    for (UINT sample = 0; sample < core.shape().sampleCount; ++sample)
        for (UINT z = firstZ; z < lastZ; ++z)
            for (UINT row = 0; row < rows; ++row) {
                BYTE* line = sub.bytes.data() + sample * sampleBytes + static_cast<size_t>(z) * sub.depthPitch + static_cast<size_t>(row) * sub.rowPitch;
                for (UINT at = 0; at + elementBytes <= sub.rowPitch; at += elementBytes) std::memcpy(line + at, element, elementBytes);
            }
}

// The added 2 rounds to nearest, halves upward: 1, 1, 2, 2 gives (6 + 2) / 4 = 2. The sum is
// formed as int, so four times 255 does not overflow.
BYTE average(BYTE a, BYTE b, BYTE c, BYTE d) { return static_cast<BYTE>((a + b + c + d + 2) / 4); }

// One level from the one above it, averaging 2 x 2 texels of four 8-bit channels.
void boxFilter(const Subresource& above, Subresource& below) {
    for (UINT y = 0; y < below.height; ++y)
        for (UINT x = 0; x < below.width; ++x) {
            // The clamp matters once a side has shrunk to one texel: with above.width 1 both x0
            // and x1 are 0, so that texel is counted twice instead of reading past the row.
            const UINT x0 = std::min(2 * x, above.width - 1), x1 = std::min(2 * x + 1, above.width - 1);
            const UINT y0 = std::min(2 * y, above.height - 1), y1 = std::min(2 * y + 1, above.height - 1);
            // The fixed 4 bytes per texel hold because GenerateMips lets only 8-bit RGBA and BGRA
            // formats through.
            auto texel = [&](UINT tx, UINT ty) { return above.bytes.data() + ty * above.rowPitch + tx * 4; };
            BYTE* out = below.bytes.data() + y * below.rowPitch + x * 4;
            for (int c = 0; c < 4; ++c) out[c] = average(texel(x0, y0)[c], texel(x1, y0)[c], texel(x0, y1)[c], texel(x1, y1)[c]);
        }
}

// Format, usage and flags are left out on purpose of the comparison; CopyResource tests format and
// usage separately.
bool sameShape(const ResourceCore::Shape& a, const ResourceCore::Shape& b) {
    return a.dimension == b.dimension && a.width == b.width && a.height == b.height && a.depth == b.depth &&
           a.mipLevels == b.mipLevels && a.arraySize == b.arraySize && a.sampleCount == b.sampleCount;
}

// Equal formats pass before the table is consulted, so two resources of a format without an entry,
// such as buffers of unknown format, still match. Different formats need an entry each and the
// same family.
bool sameFamily(DXGI_FORMAT a, DXGI_FORMAT b) {
    if (a == b) return true;
    const FormatInfo* x = formatInfo(a);
    const FormatInfo* y = formatInfo(b);
    return x && y && x->family == y->family;
}

} // namespace

// Shared entry check of Map, Unmap and UpdateSubresource. A null result means the message has
// already been raised, so callers just return. On success core is set to the resource that holds
// the returned subresource.
Subresource* Context::mappable(const char* call, ResourceCore*& core, ID3D11Resource* resource, UINT subresource) {
    core = resourceOf(resource);
    if (!core || !device_.owns(&core->object())) {
        raise(kManipulation, D3D11_MESSAGE_ID_REF_MAP_INVALID, std::string(call) + ": not a resource of this device");
        return nullptr;
    }
    Subresource* sub = core->subresource(subresource);
    if (!sub) raise(kManipulation, D3D11_MESSAGE_ID_REF_MAP_INVALID, std::string(call) + ": subresource " + std::to_string(subresource) + " out of range");
    return sub;
}

// Hands out a pointer straight into the subresource's host memory, so there is nothing to copy
// back on Unmap. The checks come before any change, which means a refused map leaves the resource
// as it was.
HRESULT Context::Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags, D3D11_MAPPED_SUBRESOURCE* pMapped) {
    // Cleared first, so that after a failure the caller finds a null pointer instead of an old
    // one.
    if (pMapped) *pMapped = {};
    ResourceCore* core = nullptr;
    // The word struct is needed because the parameter Subresource hides the type of that name.
    struct Subresource* sub = mappable("Map", core, pResource, Subresource);
    if (!sub) return E_INVALIDARG;
    auto refuse = [this](const std::string& why) {
        raise(kManipulation, D3D11_MESSAGE_ID_REF_MAP_INVALID, "Map: " + why);
        return E_INVALIDARG;
    };
    const auto& s = core->shape();
    if (!pMapped) return refuse("no output for the mapping");
    // DO_NOT_WAIT is accepted but changes nothing, as work on the host memory is finished at once
    // and there is nothing to wait for.
    if (MapFlags & ~static_cast<UINT>(D3D11_MAP_FLAG_DO_NOT_WAIT)) return refuse("unknown map flags");
    if (sub->isMapped) return refuse("subresource is already mapped");
    const bool wantsRead = MapType == D3D11_MAP_READ || MapType == D3D11_MAP_READ_WRITE;
    // Also true for discard and no-overwrite, but it is only consulted for staging resources.
    const bool wantsWrite = MapType != D3D11_MAP_READ;
    switch (MapType) {
    case D3D11_MAP_WRITE_DISCARD:
    case D3D11_MAP_WRITE_NO_OVERWRITE:
        // Both of these map types write only and depend on dynamic usage, so the CPU access flags
        // are not examined in this branch.
        if (s.usage != D3D11_USAGE_DYNAMIC) return refuse("discard and no-overwrite maps need a dynamic resource");
        if (MapType == D3D11_MAP_WRITE_NO_OVERWRITE && s.dimension != D3D11_RESOURCE_DIMENSION_BUFFER)
            return refuse("no-overwrite maps apply to buffers only");
        break;
    case D3D11_MAP_READ:
    case D3D11_MAP_WRITE:
    case D3D11_MAP_READ_WRITE:
        if (s.usage != D3D11_USAGE_STAGING) return refuse("read and write maps need a staging resource");
        if (wantsRead && !(s.cpuAccessFlags & D3D11_CPU_ACCESS_READ)) return refuse("resource has no CPU read access");
        if (wantsWrite && !(s.cpuAccessFlags & D3D11_CPU_ACCESS_WRITE)) return refuse("resource has no CPU write access");
        break;
    default:
        return refuse("unknown map type");
    }
    if (MapType == D3D11_MAP_WRITE_DISCARD) {
        // Fresh memory: the previous block stays alive until the next discard, so the two differ.
        std::vector<BYTE> fresh(sub->bytes.size(), 0);
        // After both swaps bytes holds the zeroed block, retired the one just replaced, and fresh
        // the block retired earlier, which is freed at the end of this scope. A pointer from the
        // previous map thus outlives one discard but not two, and the old contents are not carried
        // over.
        sub->retired.swap(sub->bytes);
        sub->bytes.swap(fresh);
    }
    // Set only after all checks have passed. Until Unmap clears it, a second map, an update or a
    // CopyResource involving this subresource is refused.
    sub->isMapped = true;
    *pMapped = {sub->bytes.data(), sub->rowPitch, sub->depthPitch};
    return S_OK;
}

void Context::Unmap(ID3D11Resource* pResource, UINT Subresource) {
    ResourceCore* core = nullptr;
    struct Subresource* sub = mappable("Unmap", core, pResource, Subresource);
    if (!sub) return;
    // Does not return: clearing a flag that is already clear changes nothing.
    if (!sub->isMapped) raise(kManipulation, D3D11_MESSAGE_ID_REF_MAP_INVALID, "Unmap: subresource is not mapped");
    sub->isMapped = false;
}

// Copies caller memory into a default-usage resource right away, so the source may be reused as
// soon as the call returns. Texture boxes are in texels and the pitches describe the source only.
void Context::UpdateSubresource(ID3D11Resource* pDst, UINT DstSubresource, const D3D11_BOX* pBox, const void* pSrcData, UINT SrcRowPitch, UINT SrcDepthPitch) {
    ResourceCore* core = nullptr;
    Subresource* sub = mappable("UpdateSubresource", core, pDst, DstSubresource);
    if (!sub) return;
    auto refuse = [this](const std::string& why) { raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "UpdateSubresource: " + why); };
    const auto& s = core->shape();
    if (!pSrcData) return refuse("no source data");
    if (s.usage != D3D11_USAGE_DEFAULT) return refuse("destination is not of default usage");
    if (s.sampleCount > 1 || (s.bindFlags & D3D11_BIND_DEPTH_STENCIL)) return refuse("destination is multisampled or a depth-stencil resource");
    if (sub->isMapped) return refuse("destination is mapped");
    const BYTE* src = static_cast<const BYTE*>(pSrcData);
    if (s.dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        // Any box is refused for a constant buffer, even one that covers it completely.
        if (pBox && (s.bindFlags & D3D11_BIND_CONSTANT_BUFFER)) return refuse("a constant buffer is updated whole");
        // For buffers the box is in bytes and only left and right count. The source pointer
        // corresponds to left, not to the start of the buffer: 16 to 48 copies the first 32 source
        // bytes to offset 16.
        const UINT left = pBox ? pBox->left : 0;
        const UINT right = pBox ? pBox->right : s.width;
        if (left >= right || right > s.width) return refuse("box outside the buffer or empty");
        std::memcpy(sub->bytes.data() + left, src, right - left);
        return;
    }
    // Reached for textures only, since buffers have returned above.
    const FormatInfo& info = *core->format();
    D3D11_BOX box = pBox ? *pBox : D3D11_BOX{0, 0, 0, sub->width, sub->height, sub->depth};
    if (box.left >= box.right || box.top >= box.bottom || box.front >= box.back) return refuse("empty box");
    if (box.right > sub->width || box.bottom > sub->height || box.back > sub->depth) return refuse("box outside the subresource");
    const UINT b = info.blockSize;
    // Left and top must start a block, while right and bottom may also end at the subresource's
    // edge. With 4 x 4 blocks a width of 10 allows right to be 4, 8 or 10, and a 2 x 2 mip can
    // still be updated whole.
    if (box.left % b || box.top % b || (box.right % b && box.right != sub->width) || (box.bottom % b && box.bottom != sub->height))
        return refuse("box is not aligned to the format's blocks");
    const UINT rowBytes = rowPitchOf(info, box.right - box.left);
    const UINT rows = rowCountOf(info, box.bottom - box.top);
    // The pitch is not used to reach a first row, so it may be 0 when there is only one.
    if (rows > 1 && SrcRowPitch < rowBytes) return refuse("source row pitch is shorter than a row");
    // Rows are rows of blocks, hence the step of b texels: with top 8 and b 4, row 1 starts at y
    // 12. The destination is addressed from the subresource's origin, the source from the corner
    // of the box.
    for (UINT z = box.front; z < box.back; ++z)
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(elementAt(*sub, info, box.left, box.top + row * b, z),
                        src + static_cast<size_t>(z - box.front) * SrcDepthPitch + static_cast<size_t>(row) * SrcRowPitch, rowBytes);
}

// Copies whole subresources, every sample included, after checking that both resources have the
// same layout. Nothing is copied when a check fails.
void Context::CopyResource(ID3D11Resource* pDst, ID3D11Resource* pSrc) {
    auto refuse = [this](const std::string& why) { raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "CopyResource: " + why); };
    ResourceCore* dst = resourceOf(pDst);
    ResourceCore* src = resourceOf(pSrc);
    // Null and foreign resources are turned away first, because the later tests read both shapes.
    if (!dst || !src || !device_.owns(&dst->object()) || !device_.owns(&src->object())) return refuse("not resources of this device");
    if (dst == src) return refuse("source and destination are the same resource");
    if (!sameShape(dst->shape(), src->shape())) return refuse("resources differ in kind, size, levels, slices or samples");
    if (!sameFamily(dst->shape().format, src->shape().format)) return refuse("formats are of different families");
    if (dst->shape().usage == D3D11_USAGE_IMMUTABLE) return refuse("destination is immutable");
    if (dst->isMapped() || src->isMapped()) return refuse("a resource is mapped");
    if (dst->shape().dimension == D3D11_RESOURCE_DIMENSION_BUFFER && dst->shape().width != src->shape().width) return refuse("buffers differ in size");
    // Matching shapes have the same mip levels and slices, so one index names the same subresource
    // in both.
    for (UINT i = 0; i < dst->subresourceCount(); ++i) dst->subresource(i)->bytes = src->subresource(i)->bytes;
}

void Context::ResolveSubresource(ID3D11Resource* pDst, UINT DstSubresource, ID3D11Resource* pSrc, UINT SrcSubresource, DXGI_FORMAT Format) {
    auto refuse = [this](const std::string& why) { raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "ResolveSubresource: " + why); };
    ResourceCore* dst = resourceOf(pDst);
    ResourceCore* src = resourceOf(pSrc);
    if (!dst || !src || !device_.owns(&dst->object()) || !device_.owns(&src->object())) return refuse("not resources of this device");
    Subresource* to = dst->subresource(DstSubresource);
    Subresource* from = src->subresource(SrcSubresource);
    if (!to || !from) return refuse("subresource out of range");
    if (src->shape().sampleCount < 2 || dst->shape().sampleCount != 1) return refuse("source must be multisampled and destination not");
    // The copy below takes as many bytes as the destination holds from the front of the source.
    // That is exactly sample 0 only if the sizes agree, since samples are stored as whole images
    // one after another.
    if (to->width != from->width || to->height != from->height) return refuse("subresources differ in size");
    if (!isViewFormatCompatible(src->shape().format, Format) || !isViewFormatCompatible(dst->shape().format, Format))
        return refuse("format fits neither resource");
    if (dst->shape().usage != D3D11_USAGE_DEFAULT) return refuse("destination is not of default usage");
    // The reference device resolves to sample 0.
    std::copy_n(from->bytes.begin(), to->bytes.size(), to->bytes.begin());
}

// Fills the mips below the view's first one, for each slice in the view. The first mip is the
// source and stays unchanged.
void Context::GenerateMips(ID3D11ShaderResourceView* pView) {
    auto refuse = [this](const std::string& why) { raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "GenerateMips: " + why); };
    ViewCore* view = viewOf(accept<ShaderResourceView>("GenerateMips", pView));
    if (!view) return refuse("no view of this device");
    ResourceCore& core = view->core();
    if (!(core.shape().miscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS)) return refuse("resource was not created with GENERATE_MIPS");
    // Taken from the view rather than the resource, because a typeless resource gets its channel
    // meaning from the view.
    const DXGI_FORMAT f = view->range().format;
    if (f != DXGI_FORMAT_R8G8B8A8_UNORM && f != DXGI_FORMAT_R8G8B8A8_UNORM_SRGB && f != DXGI_FORMAT_B8G8R8A8_UNORM &&
        f != DXGI_FORMAT_B8G8R8A8_UNORM_SRGB)
        return refuse("the reference device filters 8-bit RGBA and BGRA formats only");
    // boxFilter works on a single depth slice and would not average between slices.
    if (core.shape().dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) return refuse("3D textures are not filtered by the reference device");
    const ViewRange& r = view->range();
    // Mips must go in ascending order, since each one is filtered from the result just written
    // above it. First mip 1 with count 3 builds mip 2 from 1, then 3 from 2; a count of 1 writes
    // nothing.
    for (UINT slice = r.firstSlice; slice < r.firstSlice + r.sliceCount; ++slice)
        for (UINT mip = r.firstMip + 1; mip < r.firstMip + r.mipCount; ++mip)
            boxFilter(*core.subresource(core.index(mip - 1, slice)), *core.subresource(core.index(mip, slice)));
}

// Packs the colour once in the view's format and repeats that pattern over the subresources the
// view covers. The view's range further limits the fill for buffers and 3D textures.
void Context::ClearRenderTargetView(ID3D11RenderTargetView* pView, const FLOAT ColorRGBA[4]) {
    ViewCore* view = viewOf(accept<RenderTargetView>("ClearRenderTargetView", pView));
    if (!view || !ColorRGBA) return;
    // 16 bytes hold the largest colour element, four 32-bit channels; only the first
    // bytesPerElement of them are written out.
    BYTE element[16] = {};
    packColor(view->range().format, ColorRGBA, element);
    const UINT bytes = formatInfo(view->range().format)->bytesPerElement;
    for (UINT index : view->subresources()) fillSubresource(*view->core().subresource(index), view->core(), view->range(), element, bytes);
}

// Clears depth, stencil or both, as the flags say. With no flag set the call is accepted.
void Context::ClearDepthStencilView(ID3D11DepthStencilView* pView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) {
    ViewCore* view = viewOf(accept<DepthStencilView>("ClearDepthStencilView", pView));
    if (!view) return;
    if (ClearFlags & ~static_cast<UINT>(D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL)) {
        raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "ClearDepthStencilView: unknown clear flags");
        return;
    }
    // The limits 0 and 1 themselves are allowed.
    if (Depth < 0.0f || Depth > 1.0f) {
        raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "ClearDepthStencilView: depth outside 0 to 1");
        return;
    }
    const DXGI_FORMAT format = view->range().format;
    const UINT bytes = formatInfo(format)->bytesPerElement;
    for (UINT index : view->subresources()) {
        Subresource& sub = *view->core().subresource(index);
        // Packs into each element in place rather than repeating a ready pattern, because depth
        // and stencil can share an element and the flags may ask for only one of them. The loop
        // runs over the whole block, so all samples are covered; depth-stencil views have no 3D
        // form whose slices would need narrowing.
        for (size_t at = 0; at + bytes <= sub.bytes.size(); at += bytes) packDepthStencil(format, ClearFlags, Depth, Stencil, sub.bytes.data() + at);
    }
}

// Contents are undefined after a discard, so the covered bytes are overwritten with kDiscardMarker
// and the old data is really gone. The parameter is the base view interface, so any kind of view
// can be passed.
void Context::DiscardView(ID3D11View* pView) {
    ViewCore* view = viewOf(pView);
    if (!view || !device_.owns(implOf<ChildBase>(pView))) {
        raise(kManipulation, D3D11_MESSAGE_ID_REF_COPY_INVALID, "DiscardView: not a view of this device");
        return;
    }
    const BYTE marker = kDiscardMarker;
    // With a one-byte pattern the fill reaches every byte in the range, whatever the format.
    for (UINT index : view->subresources()) fillSubresource(*view->core().subresource(index), view->core(), view->range(), &marker, 1);
}

// Queries go through Begin, End and GetData, with their progress kept in hasBegun, hasEnded and
// pollsLeft. Event queries start at End.
void Context::Begin(ID3D11Asynchronous* pAsync) {
    QueryCore* query = implOf<QueryCore>(accept<ChildBase>("Begin", pAsync));
    if (!query) return;
    if (query->desc().Query == D3D11_QUERY_EVENT) {
        raise(D3D11_MESSAGE_CATEGORY_EXECUTION, D3D11_MESSAGE_ID_REF_QUERY_INVALID, "Begin: an event query has no Begin");
        return;
    }
    query->hasBegun = true;
    // Beginning again drops an earlier result, so GetData refuses until the next End.
    query->hasEnded = false;
}

void Context::End(ID3D11Asynchronous* pAsync) {
    QueryCore* query = implOf<QueryCore>(accept<ChildBase>("End", pAsync));
    if (!query) return;
    if (query->desc().Query != D3D11_QUERY_EVENT && !query->hasBegun) {
        raise(D3D11_MESSAGE_CATEGORY_EXECUTION, D3D11_MESSAGE_ID_REF_QUERY_INVALID, "End: the query was not begun");
        return;
    }
    // With this cleared, a second End without a new Begin is refused, except for event queries,
    // which may be ended repeatedly.
    query->hasBegun = false;
    query->hasEnded = true;
    // Simulates a delay: with queryPolls() at 2, GetData answers S_FALSE twice and then S_OK.
    query->pollsLeft = device_.queryPolls();
}

// Returns S_FALSE while polls remain, and writes to pData only together with S_OK.
HRESULT Context::GetData(ID3D11Asynchronous* pAsync, void* pData, UINT DataSize, UINT GetDataFlags) {
    QueryCore* query = implOf<QueryCore>(accept<ChildBase>("GetData", pAsync));
    if (!query) return E_INVALIDARG;
    if (GetDataFlags & ~static_cast<UINT>(D3D11_ASYNC_GETDATA_DONOTFLUSH)) return E_INVALIDARG;
    // A null pointer with size 0 is a pure status check and is allowed; otherwise the size must
    // match the query's exactly.
    if ((pData || DataSize) && DataSize != query->dataSize()) {
        raise(D3D11_MESSAGE_CATEGORY_EXECUTION, D3D11_MESSAGE_ID_REF_QUERY_INVALID, "GetData: data size does not match the query");
        return E_INVALIDARG;
    }
    if (!query->hasEnded || query->hasBegun) {
        raise(D3D11_MESSAGE_CATEGORY_EXECUTION, D3D11_MESSAGE_ID_REF_QUERY_INVALID, "GetData: the query has not been ended");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (query->pollsLeft > 0) {
        // Status checks without a data pointer use up polls too.
        --query->pollsLeft;
        return S_FALSE;
    }
    if (!pData) return S_OK;
    switch (query->desc().Query) {
    case D3D11_QUERY_OCCLUSION: {
        const UINT64 samples = device_.occlusionSamples();
        std::memcpy(pData, &samples, sizeof samples);
        break;
    }
    case D3D11_QUERY_OCCLUSION_PREDICATE: {
        const BOOL value = device_.predicateValue();
        std::memcpy(pData, &value, sizeof value);
        break;
    }
    // The remaining kinds, event queries among them, report TRUE as a BOOL. A kind whose
    // dataSize() differs from a BOOL needs its own case.
    default: {
        const BOOL done = TRUE;
        std::memcpy(pData, &done, sizeof done);
        break;
    }
    }
    return S_OK;
}

} // namespace d3dref

/*
 * Turns a D3D12 resource description into host memory and tracked state. The description is first
 * split into subresource shapes; a resource then allocates one byte vector and one state per
 * shape, so the three vectors share one subresource index. Map hands out pointers into those byte
 * vectors and, with Unmap, keeps a single map count under the device's mutex. Resources and
 * descriptor heaps hold addresses that they ask the device to forget when they are destroyed.
 */
#include "resource.h"

#include "device.h"

#include <algorithm>

namespace d3dref::d3d12 {

std::vector<SubresourceShape> subresourceShapes(const D3D12_RESOURCE_DESC& desc) {
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER) {
        // Width is 64 bits wide but a shape stores UINT, so a larger buffer is refused here
        // instead of being truncated by the cast below.
        if (desc.Width == 0 || desc.Width > UINT_MAX) return {};
        SubresourceShape shape;
        shape.width = static_cast<UINT>(desc.Width);
        shape.rowBytes = shape.width;
        shape.rows = 1;
        return {shape};
    }
    const FormatInfo* format = formatInfo(desc.Format);
    const bool is3d = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
    if (!format || desc.Width == 0 || desc.Width > 16384 || desc.Height == 0 || desc.Height > 16384 || desc.DepthOrArraySize == 0 ||
        desc.MipLevels == 0 || desc.MipLevels > 15 || desc.SampleDesc.Count == 0 ||
        (desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE1D && desc.Height != 1) || desc.Dimension == D3D12_RESOURCE_DIMENSION_UNKNOWN)
        return {};
    const UINT largest = std::max<UINT>(static_cast<UINT>(desc.Width), std::max<UINT>(desc.Height, is3d ? desc.DepthOrArraySize : 1));
    // The last level must still have a texel along the largest side. For 8x8, 4 levels give 8 >> 3
    // = 1 and pass, while 5 levels give 8 >> 4 = 0 and are refused.
    if ((largest >> (desc.MipLevels - 1)) == 0) return {};
    // The depth of a 3D texture shrinks with each mip and belongs to the shape, so it must not
    // multiply the number of subresources.
    const UINT slices = is3d ? 1 : desc.DepthOrArraySize;
    std::vector<SubresourceShape> shapes;
    // Mips run inside slices, which gives the D3D12 numbering mip + slice * MipLevels. With 4
    // levels, mip 2 of slice 1 is index 6.
    for (UINT slice = 0; slice < slices; ++slice)
        for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
            SubresourceShape shape;
            // Sides halve per level and stop at 1, so an 8x2 texture is 2x1 at mip 2.
            shape.width = std::max<UINT>(1, static_cast<UINT>(desc.Width) >> mip);
            shape.height = std::max<UINT>(1, desc.Height >> mip);
            shape.depth = is3d ? std::max<UINT>(1, desc.DepthOrArraySize >> mip) : 1;
            shape.rowBytes = rowPitchOf(*format, shape.width);
            shape.rows = rowCountOf(*format, shape.height);
            shapes.push_back(shape);
        }
    return shapes;
}

std::string stateName(D3D12_RESOURCE_STATES state) {
    static const std::pair<UINT, const char*> kBits[] = {
        {D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER, "VERTEX_AND_CONSTANT_BUFFER"},
        {D3D12_RESOURCE_STATE_INDEX_BUFFER, "INDEX_BUFFER"},
        {D3D12_RESOURCE_STATE_RENDER_TARGET, "RENDER_TARGET"},
        {D3D12_RESOURCE_STATE_UNORDERED_ACCESS, "UNORDERED_ACCESS"},
        {D3D12_RESOURCE_STATE_DEPTH_WRITE, "DEPTH_WRITE"},
        {D3D12_RESOURCE_STATE_DEPTH_READ, "DEPTH_READ"},
        {D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, "NON_PIXEL_SHADER_RESOURCE"},
        {D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, "PIXEL_SHADER_RESOURCE"},
        {D3D12_RESOURCE_STATE_STREAM_OUT, "STREAM_OUT"},
        {D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT, "INDIRECT_ARGUMENT"},
        {D3D12_RESOURCE_STATE_COPY_DEST, "COPY_DEST"},
        {D3D12_RESOURCE_STATE_COPY_SOURCE, "COPY_SOURCE"},
        {D3D12_RESOURCE_STATE_RESOLVE_DEST, "RESOLVE_DEST"},
        {D3D12_RESOURCE_STATE_RESOLVE_SOURCE, "RESOLVE_SOURCE"},
    };
    // COMMON is zero and has no bit to find, and GENERIC_READ is a union of several read bits, so
    // both are matched whole before the bit loop.
    if (state == D3D12_RESOURCE_STATE_COMMON) return "COMMON";
    if (state == D3D12_RESOURCE_STATE_GENERIC_READ) return "GENERIC_READ";
    std::string name;
    for (const auto& [bit, text] : kBits)
        if (state & bit) name += (name.empty() ? "" : "|") + std::string(text);
    // A value with none of the listed bits is returned as its decimal number, so the text is not
    // empty.
    return name.empty() ? std::to_string(static_cast<UINT>(state)) : name;
}

Resource::Resource(Device& device, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_STATES initial,
                   D3D12_GPU_VIRTUAL_ADDRESS address)
    : Object(device, Kind::Resource), desc_(desc), heap_(heap), format_(formatInfo(desc.Format)), address_(address),
      shapes_(subresourceShapes(desc)) {
    // Starting the product with size_t keeps it out of 32-bit arithmetic. A 4x4 single-sample
    // R8G8B8A8 texture takes 16 * 4 * 1 * 1 = 64 bytes, zero-filled by the vector. The lower bound
    // of 1 matters for buffers, whose sample count is not checked when shapes are made.
    for (const SubresourceShape& shape : shapes_)
        bytes_.emplace_back(size_t{shape.rowBytes} * shape.rows * shape.depth * std::max<UINT>(1, desc.SampleDesc.Count));
    states_.assign(shapes_.size(), initial);
}

Resource::~Resource() {
    // A zero address means there is no GPU range to give back.
    if (address_) device().forgetAddress(address_);
}

UINT Resource::arraySize() const { return desc_.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D ? 1 : desc_.DepthOrArraySize; }

HRESULT Resource::Map(UINT Subresource, const D3D12_RANGE*, void** ppData) {
    // Cleared before the checks, so a failed call leaves the caller with null and not a stale
    // pointer.
    if (ppData) *ppData = nullptr;
    if (heap_ == D3D12_HEAP_TYPE_DEFAULT) {
        device().report("Map: a resource on a default heap cannot be mapped");
        return E_INVALIDARG;
    }
    if (Subresource >= bytes_.size()) return E_INVALIDARG;
    std::lock_guard lock(device().mutex());
    ++mapCount_;
    if (ppData) *ppData = bytes_[Subresource].data();
    return S_OK;
}

void Resource::Unmap(UINT Subresource, const D3D12_RANGE*) {
    std::lock_guard lock(device().mutex());
    if (Subresource >= bytes_.size() || mapCount_ == 0) {
        device().report("Unmap: the resource is not mapped");
        return;
    }
    --mapCount_;
}

HRESULT Resource::GetHeapProperties(D3D12_HEAP_PROPERTIES* pHeapProperties, D3D12_HEAP_FLAGS* pHeapFlags) {
    if (pHeapProperties) *pHeapProperties = D3D12_HEAP_PROPERTIES{heap_, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    if (pHeapFlags) *pHeapFlags = D3D12_HEAP_FLAG_NONE;
    return S_OK;
}

DescriptorHeap::DescriptorHeap(Device& device, const D3D12_DESCRIPTOR_HEAP_DESC& desc, UINT64 cpuBase, UINT64 gpuBase)
    : Object(device, Kind::DescriptorHeap), desc_(desc), cpuBase_(cpuBase), gpuBase_(gpuBase), slots_(desc.NumDescriptors) {}

DescriptorHeap::~DescriptorHeap() { device().forgetHeap(cpuBase_, gpuBase_); }

} // namespace d3dref::d3d12

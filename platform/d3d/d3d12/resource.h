#pragma once
// Committed resources: their bytes per subresource in host memory (rows tightly packed), the
// state the device tracks per subresource and, for buffers, the GPU virtual address range.

#include "object.h"

#include "formats.h"

#include <vector>

namespace d3dref::d3d12 {

struct SubresourceShape {
    UINT width = 1, height = 1, depth = 1;
    UINT rowBytes = 0;  // one row of texels (of blocks for block formats)
    UINT rows = 0;      // rows of one depth slice
};

class Resource final : public Object<ID3D12Resource, ID3D12Pageable, ID3D12DeviceChild> {
public:
    Resource(Device& device, const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, D3D12_RESOURCE_STATES initial,
             D3D12_GPU_VIRTUAL_ADDRESS address);
    ~Resource() override;

    HRESULT STDMETHODCALLTYPE Map(UINT Subresource, const D3D12_RANGE* pReadRange, void** ppData) override;
    void STDMETHODCALLTYPE Unmap(UINT Subresource, const D3D12_RANGE* pWrittenRange) override;
    D3D12_RESOURCE_DESC STDMETHODCALLTYPE GetDesc(void) override { return desc_; }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress(void) override { return address_; }
    HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT, const D3D12_BOX*, const void*, UINT, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadFromSubresource(void*, UINT, UINT, UINT, const D3D12_BOX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES* pHeapProperties, D3D12_HEAP_FLAGS* pHeapFlags) override;

    const D3D12_RESOURCE_DESC& desc() const { return desc_; }
    bool isBuffer() const { return desc_.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER; }
    D3D12_HEAP_TYPE heapType() const { return heap_; }
    const FormatInfo* format() const { return format_; }
    UINT mipLevels() const { return desc_.MipLevels; }
    UINT arraySize() const;  // 1 for 3D textures
    UINT subresourceCount() const { return static_cast<UINT>(bytes_.size()); }
    const SubresourceShape& shape(UINT subresource) const { return shapes_[subresource]; }
    std::vector<BYTE>& bytes(UINT subresource) { return bytes_[subresource]; }

    // Tracked states, as of the work executed so far. Upload and read-back resources stay in
    // their heap's state.
    D3D12_RESOURCE_STATES state(UINT subresource) const { return states_[subresource]; }
    void setState(UINT subresource, D3D12_RESOURCE_STATES state) { states_[subresource] = state; }

private:
    D3D12_RESOURCE_DESC desc_;
    D3D12_HEAP_TYPE heap_;
    const FormatInfo* format_;
    D3D12_GPU_VIRTUAL_ADDRESS address_;
    std::vector<SubresourceShape> shapes_;
    std::vector<std::vector<BYTE>> bytes_;
    std::vector<D3D12_RESOURCE_STATES> states_;
    UINT mapCount_ = 0;
};

// Subresource shapes of a description; empty when the description is not one this device can
// hold (unknown format, zero sizes, too many levels).
std::vector<SubresourceShape> subresourceShapes(const D3D12_RESOURCE_DESC& desc);

// The name of a state combination, for log entries.
std::string stateName(D3D12_RESOURCE_STATES state);

} // namespace d3dref::d3d12

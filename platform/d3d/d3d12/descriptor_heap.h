#pragma once
// Descriptor heaps as arrays of descriptor records. Handles of different heaps lie 2^32 apart, so
// a handle past a heap's end still names that heap and is caught by the bounds check.

#include "object.h"

#include <d3dref/reference_device12.h>

#include <vector>

namespace d3dref::d3d12 {

// Every heap type uses this handle increment.
inline constexpr UINT kDescriptorIncrement = 32;
inline constexpr UINT64 kHeapSpacing = UINT64{1} << 32;

class DescriptorHeap final : public Object<ID3D12DescriptorHeap, ID3D12Pageable, ID3D12DeviceChild> {
public:
    DescriptorHeap(Device& device, const D3D12_DESCRIPTOR_HEAP_DESC& desc, UINT64 cpuBase, UINT64 gpuBase);
    ~DescriptorHeap() override;

    D3D12_DESCRIPTOR_HEAP_DESC STDMETHODCALLTYPE GetDesc(void) override { return desc_; }
    D3D12_CPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetCPUDescriptorHandleForHeapStart(void) override { return {static_cast<SIZE_T>(cpuBase_)}; }
    D3D12_GPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetGPUDescriptorHandleForHeapStart(void) override { return {gpuBase_}; }

    const D3D12_DESCRIPTOR_HEAP_DESC& desc() const { return desc_; }
    bool isShaderVisible() const { return (desc_.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0; }
    UINT64 cpuBase() const { return cpuBase_; }
    UINT64 gpuBase() const { return gpuBase_; }
    // The slot of an index below the capacity.
    DescriptorRecord& slot(UINT index) { return slots_[index]; }

private:
    D3D12_DESCRIPTOR_HEAP_DESC desc_;
    UINT64 cpuBase_, gpuBase_;
    std::vector<DescriptorRecord> slots_;
};

} // namespace d3dref::d3d12

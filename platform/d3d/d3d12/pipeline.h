#pragma once
// Root signatures (their deserialised layout) and pipeline states (their full description).

#include "object.h"

#include <d3dref/reference_device12.h>

#include <memory>

namespace d3dref::d3d12 {

class RootSignature final : public Object<ID3D12RootSignature, ID3D12DeviceChild> {
public:
    RootSignature(Device& device, std::shared_ptr<const RootSignatureLayout> layout)
        : Object(device, Kind::RootSignature), layout_(std::move(layout)) {}

    const std::shared_ptr<const RootSignatureLayout>& layout() const { return layout_; }

private:
    std::shared_ptr<const RootSignatureLayout> layout_;
};

class PipelineState final : public Object<ID3D12PipelineState, ID3D12Pageable, ID3D12DeviceChild> {
public:
    PipelineState(Device& device, std::shared_ptr<const PipelineDescription> description)
        : Object(device, Kind::PipelineState), description_(std::move(description)) {}

    HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob** ppBlob) override {
        if (ppBlob) *ppBlob = nullptr;
        return E_NOTIMPL;
    }

    const std::shared_ptr<const PipelineDescription>& description() const { return description_; }

private:
    std::shared_ptr<const PipelineDescription> description_;
};

// The layout a serialised root signature holds; null (with `error` set) for bytes that are none.
std::shared_ptr<const RootSignatureLayout> deserializeRootSignature(const void* bytes, SIZE_T size, std::string& error);

// Copies of pipeline descriptions that own what they point to; null with `error` set for a
// description the device refuses.
std::shared_ptr<const PipelineDescription> copyGraphicsPipeline(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, UINT64 rootSignature, std::string& error);
std::shared_ptr<const PipelineDescription> copyComputePipeline(const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc, UINT64 rootSignature, std::string& error);

} // namespace d3dref::d3d12

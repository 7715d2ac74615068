/*
 * Makes pipeline descriptions that do not depend on the caller's shader and input layout memory.
 * Each copy function first refuses bad input, setting the error and returning null, then copies
 * the whole description and redirects those pointers to storage in the same object. The result
 * therefore points into itself: share the returned pointer, because a member-wise copy would still
 * point into the original.
 */
#include "pipeline.h"

namespace d3dref::d3d12 {
namespace {

// `code` must belong to the copy, since its pointer is rewritten to the bytes held in `into`. A
// stage lacking either pointer or length becomes null and 0, so no half-filled stage remains.
void keep(std::vector<BYTE>& into, D3D12_SHADER_BYTECODE& code) {
    if (code.pShaderBytecode && code.BytecodeLength) {
        const auto* bytes = static_cast<const BYTE*>(code.pShaderBytecode);
        into.assign(bytes, bytes + code.BytecodeLength);
        code.pShaderBytecode = into.data();
    } else {
        code = {nullptr, 0};
    }
}

} // namespace

std::shared_ptr<const PipelineDescription> copyGraphicsPipeline(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc, UINT64 rootSignature, std::string& error) {
    if (!desc.VS.pShaderBytecode || desc.VS.BytecodeLength == 0) {
        error = "a graphics pipeline state needs a vertex shader";
        return nullptr;
    }
    if (desc.NumRenderTargets > 8 || (desc.InputLayout.NumElements > 0 && !desc.InputLayout.pInputElementDescs)) {
        error = "more than 8 render targets or input elements without their array";
        return nullptr;
    }
    if (desc.StreamOutput.NumEntries > 0) {
        error = "stream output is not supported";
        return nullptr;
    }
    auto copy = std::make_shared<PipelineDescription>();
    copy->rootSignature = rootSignature;
    copy->graphics = desc;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& g = copy->graphics;
    // Slots 0 to 4 hold VS, PS, DS, HS and GS; copyComputePipeline uses slot 5.
    keep(copy->byteCode[0], g.VS);
    keep(copy->byteCode[1], g.PS);
    keep(copy->byteCode[2], g.DS);
    keep(copy->byteCode[3], g.HS);
    keep(copy->byteCode[4], g.GS);
    copy->semanticNames.reserve(desc.InputLayout.NumElements);
    for (UINT i = 0; i < desc.InputLayout.NumElements; ++i) {
        copy->inputElements.push_back(desc.InputLayout.pInputElementDescs[i]);
        const char* name = desc.InputLayout.pInputElementDescs[i].SemanticName;
        copy->semanticNames.emplace_back(name ? name : "");
    }
    // Names are linked only after all are stored: a short string can keep its characters inside
    // itself, so growing the vector would invalidate earlier c_str() pointers.
    for (size_t i = 0; i < copy->inputElements.size(); ++i) copy->inputElements[i].SemanticName = copy->semanticNames[i].c_str();
    g.InputLayout = {copy->inputElements.empty() ? nullptr : copy->inputElements.data(), static_cast<UINT>(copy->inputElements.size())};
    // The cached blob is caller memory that is not copied, so the reference to it is dropped.
    g.CachedPSO = {nullptr, 0};
    return copy;
}

std::shared_ptr<const PipelineDescription> copyComputePipeline(const D3D12_COMPUTE_PIPELINE_STATE_DESC& desc, UINT64 rootSignature, std::string& error) {
    if (!desc.CS.pShaderBytecode || desc.CS.BytecodeLength == 0) {
        error = "a compute pipeline state needs a compute shader";
        return nullptr;
    }
    auto copy = std::make_shared<PipelineDescription>();
    copy->isCompute = true;
    copy->rootSignature = rootSignature;
    copy->compute = desc;
    keep(copy->byteCode[5], copy->compute.CS);
    copy->compute.CachedPSO = {nullptr, 0};
    return copy;
}

} // namespace d3dref::d3d12

// The immediate context's Set and Get calls. A bound object keeps a reference until it is
// replaced, unbound or the state is cleared; every Get adds a reference for the caller.

#include "context.h"

#include "device.h"
#include "objects.h"
#include "view.h"

#include <algorithm>

namespace d3dref {

// Takes no reference on the device; all bindings start out null through their field initialisers.
Context::Context(Device& device) : device_(device) {}

// The RefPtr members release whatever is still bound, in reverse order of declaration: the
// depth-stencil state goes first and the shader stages last.
Context::~Context() = default;

// The four accepted ids lie on one inheritance chain, so a single pointer serves them all. Any
// other id sets the output to null, so the caller is not left with an old pointer after a failure.
HRESULT Context::QueryInterface(REFIID riid, void** ppObject) {
    if (!ppObject) return E_POINTER;
    if (isOneOf<IUnknown, ID3D11DeviceChild, ID3D11DeviceContext, ID3D11DeviceContext1>(riid)) {
        *ppObject = static_cast<ID3D11DeviceContext1*>(this);
        // The reference handed out is one on the device, like every reference to the context.
        AddRef();
        return S_OK;
    }
    *ppObject = nullptr;
    return E_NOINTERFACE;
}

ULONG Context::AddRef() { return device_.AddRef(); }
// This may be the device's last reference, so nothing here touches the context after the call.
ULONG Context::Release() { return device_.Release(); }

void Context::GetDevice(ID3D11Device** ppDevice) {
    if (!ppDevice) return;
    // The caller owns this reference and has to release it.
    device_.AddRef();
    *ppDevice = &device_;
}

void Context::raise(D3D11_MESSAGE_CATEGORY category, D3D11_MESSAGE_ID id, const std::string& text,
                    D3D11_MESSAGE_SEVERITY severity) {
    device_.raise(category, severity, id, text);
}

// Written as a subtraction because start + num could wrap around. With a count of 14, start 12 and
// num 3, the test is 3 <= 2 and fails; with start 12 and num 0xFFFFFFFF a sum would wrap to 11 and
// pass. The test on start comes first so that count - start cannot go below 0. A start equal to
// count is refused even when num is 0.
bool Context::slotsFit(const char* call, UINT start, UINT num, UINT count) {
    if (start < count && num <= count - start) return true;
    raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID,
          std::string(call) + ": slots " + std::to_string(start) + " + " + std::to_string(num) + " past " + std::to_string(count));
    return false;
}

bool Context::isOwn(const char* call, const ChildBase* object) {
    if (device_.owns(object)) return true;
    raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID,
          std::string(call) + ": not an object of this device; taken as null");
    return false;
}

ID3D11Buffer* Context::acceptBuffer(const char* call, ID3D11Buffer* buffer, UINT bindFlag) {
    // Ownership is settled before the flags are read, so resourceOf only sees a buffer of this
    // device. A foreign buffer is already null here and has had its message, so the next line
    // returns without a second one.
    buffer = accept<Buffer>(call, buffer);
    // A buffer may carry several bind flags; it is enough that the one for this slot is among
    // them.
    if (!buffer || (resourceOf(buffer)->shape().bindFlags & bindFlag)) return buffer;
    raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID,
          std::string(call) + ": buffer lacks the bind flag for this slot; bound as null");
    return nullptr;
}

void Context::setConstantBuffers(Stage stage, UINT start, UINT num, ID3D11Buffer* const* buffers) {
    if (!slotsFit("SetConstantBuffers", start, num, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT)) return;
    // A null array unbinds the whole range. Assigning a RefPtr takes the new reference before it
    // drops the old one, so binding the same buffer again cannot destroy it on the way.
    for (UINT i = 0; i < num; ++i)
        stages_[stage].constantBuffers[start + i] =
            RefPtr(acceptBuffer("SetConstantBuffers", buffers ? buffers[i] : nullptr, D3D11_BIND_CONSTANT_BUFFER));
}

void Context::setShaderResources(Stage stage, UINT start, UINT num, ID3D11ShaderResourceView* const* views) {
    if (!slotsFit("SetShaderResources", start, num, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT)) return;
    // Only the view's owner and kind are checked here. Whether its resource is also bound as a
    // target is not looked at in this call.
    for (UINT i = 0; i < num; ++i)
        stages_[stage].shaderResources[start + i] =
            RefPtr(accept<ShaderResourceView>("SetShaderResources", views ? views[i] : nullptr));
}

void Context::setSamplers(Stage stage, UINT start, UINT num, ID3D11SamplerState* const* samplers) {
    if (!slotsFit("SetSamplers", start, num, D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT)) return;
    for (UINT i = 0; i < num; ++i)
        stages_[stage].samplers[start + i] = RefPtr(accept<SamplerState>("SetSamplers", samplers ? samplers[i] : nullptr));
}

void Context::setShader(Stage stage, ID3D11DeviceChild* shader, UINT classInstances) {
    // Only a warning: the shader itself is still bound.
    if (classInstances)
        raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID,
              "SetShader: class instances are not supported and are ignored", D3D11_MESSAGE_SEVERITY_WARNING);
    // Checked as ChildBase and not as one shader class, since this function serves all stages. The
    // typed public setters already fix the kind of shader.
    stages_[stage].shader = RefPtr(accept<ChildBase>("SetShader", shader));
}

// Serves every getter that reads a slot array. Slots at N or beyond read as null without a
// message: from an array of 8, start 6 and num 4 give slots 6 and 7 and then two nulls.
template <class T, size_t N>
static void copyOut(const std::array<RefPtr<T>, N>& slots, UINT start, UINT num, T** out) {
    if (!out) return;
    for (UINT i = 0; i < num; ++i) out[i] = start + i < N ? slots[start + i].share() : nullptr;
}

void Context::getConstantBuffers(Stage stage, UINT start, UINT num, ID3D11Buffer** out) { copyOut(stages_[stage].constantBuffers, start, num, out); }
void Context::getShaderResources(Stage stage, UINT start, UINT num, ID3D11ShaderResourceView** out) { copyOut(stages_[stage].shaderResources, start, num, out); }
void Context::getSamplers(Stage stage, UINT start, UINT num, ID3D11SamplerState** out) { copyOut(stages_[stage].samplers, start, num, out); }

template <class Shader>
void Context::getShader(Stage stage, Shader** out, UINT* classInstances) {
    // Written even when the caller does not ask for the shader; class instances are never stored,
    // so 0 is always the answer.
    if (classInstances) *classInstances = 0;
    if (out) *out = static_cast<Shader*>(stages_[stage].shader.share());
}

void Context::CSSetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs, ID3D11UnorderedAccessView* const* ppViews, const UINT*) {
    // The limit is the device's and not the array's length, so a range can be refused although the
    // array would have room for it.
    if (!slotsFit("CSSetUnorderedAccessViews", StartSlot, NumUAVs, device_.uavSlotCount())) return;
    for (UINT i = 0; i < NumUAVs; ++i)
        unorderedAccessViews_[StartSlot + i] =
            RefPtr(accept<UnorderedAccessView>("CSSetUnorderedAccessViews", ppViews ? ppViews[i] : nullptr));
}

void Context::CSGetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs, ID3D11UnorderedAccessView** ppViews) {
    copyOut(unorderedAccessViews_, StartSlot, NumUAVs, ppViews);
}

void Context::IASetInputLayout(ID3D11InputLayout* pInputLayout) {
    inputLayout_ = RefPtr(accept<InputLayout>("IASetInputLayout", pInputLayout));
}

void Context::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) {
    if (!slotsFit("IASetVertexBuffers", StartSlot, NumBuffers, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT)) return;
    for (UINT i = 0; i < NumBuffers; ++i) {
        VertexBinding& slot = vertexBuffers_[StartSlot + i];
        // Stride and offset are stored below whether or not this buffer was accepted, so a refused
        // buffer leaves a null slot that still carries the caller's numbers.
        slot.buffer = RefPtr(acceptBuffer("IASetVertexBuffers", ppVertexBuffers ? ppVertexBuffers[i] : nullptr, D3D11_BIND_VERTEX_BUFFER));
        slot.stride = pStrides ? pStrides[i] : 0;
        slot.offset = pOffsets ? pOffsets[i] : 0;
    }
}

void Context::IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) {
    if (pIndexBuffer && Format != DXGI_FORMAT_R16_UINT && Format != DXGI_FORMAT_R32_UINT) {
        raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID,
              "IASetIndexBuffer: index format is neither R16_UINT nor R32_UINT; bound as null");
        // Carries on as an unbind instead of returning, so the earlier index buffer is dropped
        // too.
        pIndexBuffer = nullptr;
    }
    indexBuffer_ = RefPtr(acceptBuffer("IASetIndexBuffer", pIndexBuffer, D3D11_BIND_INDEX_BUFFER));
    // Tests the stored pointer and not the parameter, because acceptBuffer may have turned a given
    // buffer into null.
    indexFormat_ = indexBuffer_ ? Format : DXGI_FORMAT_UNKNOWN;
    indexOffset_ = indexBuffer_ ? Offset : 0;
}

void Context::IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) {
    // The valid values form three separate ranges: 0 to 5, 10 to 13 and 33 to 64. A value such as
    // 7 falls between them and is refused.
    const bool known = (Topology >= D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED && Topology <= D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP) ||
                       (Topology >= D3D11_PRIMITIVE_TOPOLOGY_LINELIST_ADJ && Topology <= D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ) ||
                       (Topology >= D3D11_PRIMITIVE_TOPOLOGY_1_CONTROL_POINT_PATCHLIST && Topology <= D3D11_PRIMITIVE_TOPOLOGY_32_CONTROL_POINT_PATCHLIST);
    if (!known) {
        raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID,
              "IASetPrimitiveTopology: unknown topology " + std::to_string(Topology));
        // The earlier topology stays in force, unlike a refused object, which leaves its slot
        // null.
        return;
    }
    topology_ = Topology;
}

void Context::IAGetInputLayout(ID3D11InputLayout** ppInputLayout) {
    if (ppInputLayout) *ppInputLayout = inputLayout_.share();
}

void Context::IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) {
    for (UINT i = 0; i < NumBuffers; ++i) {
        const bool inRange = StartSlot + i < vertexBuffers_.size();
        // A default slot stands in for one out of range. With 32 slots, StartSlot 31 and
        // NumBuffers 2, the second entry would be slot 32, so it reads as null, 0 and 0.
        const VertexBinding none{};
        const VertexBinding& slot = inRange ? vertexBuffers_[StartSlot + i] : none;
        if (ppVertexBuffers) ppVertexBuffers[i] = slot.buffer.share();
        if (pStrides) pStrides[i] = slot.stride;
        if (pOffsets) pOffsets[i] = slot.offset;
    }
}

void Context::IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) {
    if (pIndexBuffer) *pIndexBuffer = indexBuffer_.share();
    if (Format) *Format = indexFormat_;
    if (Offset) *Offset = indexOffset_;
}

void Context::IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology) {
    if (pTopology) *pTopology = topology_;
}

void Context::SOSetTargets(UINT NumBuffers, ID3D11Buffer* const* ppSOTargets, const UINT*) {
    if (NumBuffers > D3D11_SO_BUFFER_SLOT_COUNT) {
        // Called only for its message; the range is already known not to fit.
        slotsFit("SOSetTargets", 0, NumBuffers, D3D11_SO_BUFFER_SLOT_COUNT);
        return;
    }
    // Runs over all slots and not just NumBuffers, which is what unbinds the targets the caller
    // did not name.
    for (UINT i = 0; i < D3D11_SO_BUFFER_SLOT_COUNT; ++i)
        streamOutTargets_[i] = RefPtr(i < NumBuffers && ppSOTargets ? acceptBuffer("SOSetTargets", ppSOTargets[i], D3D11_BIND_STREAM_OUTPUT) : nullptr);
}

void Context::SOGetTargets(UINT NumBuffers, ID3D11Buffer** ppSOTargets) { copyOut(streamOutTargets_, 0, NumBuffers, ppSOTargets); }

void Context::RSSetState(ID3D11RasterizerState* pRasterizerState) {
    rasterizerState_ = RefPtr(accept<RasterizerState>("RSSetState", pRasterizerState));
}

void Context::RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) {
    // A null array is fine with a count of 0: the assign below then gets an empty range and clears
    // the list.
    if (NumViewports > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE || (NumViewports && !pViewports)) {
        raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID, "RSSetViewports: more than 16 viewports or none given");
        return;
    }
    viewports_.assign(pViewports, pViewports + NumViewports);
}

void Context::RSSetScissorRects(UINT NumRects, const D3D11_RECT* pRects) {
    if (NumRects > D3D11_VIEWPORT_AND_SCISSORRECT_OBJECT_COUNT_PER_PIPELINE || (NumRects && !pRects)) {
        raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_BIND_INVALID, "RSSetScissorRects: more than 16 rectangles or none given");
        return;
    }
    scissors_.assign(pRects, pRects + NumRects);
}

void Context::RSGetState(ID3D11RasterizerState** ppRasterizerState) {
    if (ppRasterizerState) *ppRasterizerState = rasterizerState_.share();
}

void Context::RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports) {
    if (!pNumViewports) return;
    if (pViewports) {
        // The caller's count sets how many entries are written, and it is left unchanged. With 2
        // viewports bound and a count of 4, entries 2 and 3 are filled with zeros.
        for (UINT i = 0; i < *pNumViewports; ++i) pViewports[i] = i < viewports_.size() ? viewports_[i] : D3D11_VIEWPORT{};
    } else {
        *pNumViewports = static_cast<UINT>(viewports_.size());
    }
}

void Context::RSGetScissorRects(UINT* pNumRects, D3D11_RECT* pRects) {
    if (!pNumRects) return;
    if (pRects) {
        for (UINT i = 0; i < *pNumRects; ++i) pRects[i] = i < scissors_.size() ? scissors_[i] : D3D11_RECT{};
    } else {
        *pNumRects = static_cast<UINT>(scissors_.size());
    }
}

// Compares whole resources and not subresources, so a view of one mip level is removed even when
// the target shows another. Every stage is searched, compute included, and each slot that is
// emptied gets its own warning.
void Context::unbindShaderResourcesOf(ID3D11Resource* resource) {
    for (StageBindings& stage : stages_)
        for (UINT slot = 0; slot < stage.shaderResources.size(); ++slot) {
            auto& view = stage.shaderResources[slot];
            if (!view || viewOf(view.get())->resource() != resource) continue;
            view.reset();
            raise(D3D11_MESSAGE_CATEGORY_STATE_SETTING, D3D11_MESSAGE_ID_REF_OUTPUT_UNBINDS_INPUT,
                  "OMSetRenderTargets: a target was bound as shader resource in slot " + std::to_string(slot) + "; that slot is now null",
                  D3D11_MESSAGE_SEVERITY_WARNING);
        }
}

void Context::OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews, ID3D11DepthStencilView* pDepthStencilView) {
    if (NumViews > D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT) {
        slotsFit("OMSetRenderTargets", 0, NumViews, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT);
        return;
    }
    // Slots past NumViews are emptied as well, so a call with one view leaves exactly one slot
    // that can hold a target.
    for (UINT i = 0; i < renderTargets_.size(); ++i)
        renderTargets_[i] = RefPtr(i < NumViews && ppRenderTargetViews ? accept<RenderTargetView>("OMSetRenderTargets", ppRenderTargetViews[i]) : nullptr);
    depthStencilView_ = RefPtr(accept<DepthStencilView>("OMSetRenderTargets", pDepthStencilView));
    // Runs after all targets are stored, so only views that were accepted cause input slots to be
    // emptied; a refused view is null by now and is passed over.
    for (const auto& target : renderTargets_)
        if (target) unbindShaderResourcesOf(viewOf(target.get())->resource());
    if (depthStencilView_) unbindShaderResourcesOf(viewOf(depthStencilView_.get())->resource());
}

void Context::OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) {
    blendState_ = RefPtr(accept<BlendState>("OMSetBlendState", pBlendState));
    for (int i = 0; i < 4; ++i) blendFactor_[i] = BlendFactor ? BlendFactor[i] : 1.0f;
    sampleMask_ = SampleMask;
}

void Context::OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState, UINT StencilRef) {
    depthStencilState_ = RefPtr(accept<DepthStencilState>("OMSetDepthStencilState", pDepthStencilState));
    stencilRef_ = StencilRef;
}

void Context::OMGetRenderTargets(UINT NumViews, ID3D11RenderTargetView** ppRenderTargetViews, ID3D11DepthStencilView** ppDepthStencilView) {
    copyOut(renderTargets_, 0, NumViews, ppRenderTargetViews);
    if (ppDepthStencilView) *ppDepthStencilView = depthStencilView_.share();
}

void Context::OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4], UINT* pSampleMask) {
    if (ppBlendState) *ppBlendState = blendState_.share();
    if (BlendFactor) std::copy(blendFactor_, blendFactor_ + 4, BlendFactor);
    if (pSampleMask) *pSampleMask = sampleMask_;
}

void Context::OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState, UINT* pStencilRef) {
    if (ppDepthStencilState) *ppDepthStencilState = depthStencilState_.share();
    if (pStencilRef) *pStencilRef = stencilRef_;
}

void Context::ClearState() {
    // Swapped out first: releasing a binding may release the last reference of another object.
    std::array<StageBindings, StageCount> stages;
    // The old bindings now sit in locals that are released when the function returns, after every
    // field has its cleared value. Code that runs because of a release then finds an empty context
    // and not a half-cleared one.
    stages_.swap(stages);
    std::array<RefPtr<ID3D11UnorderedAccessView>, 64> uavs;
    unorderedAccessViews_.swap(uavs);
    std::array<VertexBinding, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> vertexBuffers;
    vertexBuffers_.swap(vertexBuffers);
    std::array<RefPtr<ID3D11Buffer>, D3D11_SO_BUFFER_SLOT_COUNT> streamOut;
    streamOutTargets_.swap(streamOut);
    std::array<RefPtr<ID3D11RenderTargetView>, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT> targets;
    renderTargets_.swap(targets);
    // The temporary takes the old pointer and releases it at the end of this statement, when the
    // member is already null.
    RefPtr<ID3D11InputLayout>().swapWith(inputLayout_);
    RefPtr<ID3D11Buffer>().swapWith(indexBuffer_);
    RefPtr<ID3D11RasterizerState>().swapWith(rasterizerState_);
    RefPtr<ID3D11DepthStencilView>().swapWith(depthStencilView_);
    RefPtr<ID3D11BlendState>().swapWith(blendState_);
    RefPtr<ID3D11DepthStencilState>().swapWith(depthStencilState_);
    // Reset together with the index buffer, which keeps the rule that no buffer means no format
    // and no offset.
    indexFormat_ = DXGI_FORMAT_UNKNOWN;
    indexOffset_ = 0;
    topology_ = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    viewports_.clear();
    scissors_.clear();
    std::fill(blendFactor_, blendFactor_ + 4, 1.0f);
    sampleMask_ = D3D11_DEFAULT_SAMPLE_MASK;
    stencilRef_ = 0;
}

} // namespace d3dref

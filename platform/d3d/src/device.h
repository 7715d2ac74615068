/*
 * Declares a Direct3D 11 device whose resources live in host memory, where tests can read them
 * back. Buffer and texture creation checks a description, sends a refusal through refuse and raise
 * into messages_, and otherwise returns an object given its shape and data. The info queue methods
 * and the inspection methods read that one message queue, so a stored message is visible through
 * both. Values set through the inspection interface, such as the query polls and the occlusion
 * result, are only kept here and handed on by small getters.
 */
#pragma once
// The reference device: creates and validates every object, owns the immediate context, the
// message list, the live-object list, the state caches and the draw records. It is also the DXGI
// device, the debug interface, the info queue and the test inspection interface; all of them
// share the device's reference count.
//
// Lifetime: callers hold public references; every device child holds an internal one. When the
// last public reference goes, the context's bindings are dropped; the device itself goes when no
// child is left either.

#include "message_queue.h"

#include <d3dref/reference_device.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace d3dref {

// Forward declarations are enough because the class holds these types by pointer, reference or
// unique_ptr. The unique_ptr needs the complete Context where it is created and destroyed, so the
// constructor and destructor are defined in the source file that includes context.h.
class CachedState;
class ChildBase;
class Context;

class Device final : public ID3D11Device1,
                     public IDXGIDevice1,
                     public ID3D11Debug,
                     public ID3D11InfoQueue,
                     public ID3D11ReferenceInspection {
public:
    Device(IDXGIAdapter1* adapter, D3D_FEATURE_LEVEL featureLevel, UINT creationFlags);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ID3D11Device
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Buffer** ppBuffer) override;
    // In the three texture calls a MipLevels of 0 asks for the full chain, and the new object is
    // given the resolved count. A null output pointer means validation only: a description that
    // passes returns S_FALSE and creates nothing.
    HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D11_TEXTURE1D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture1D** ppTexture1D) override;
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture2D** ppTexture2D) override;
    HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* pDesc, const D3D11_SUBRESOURCE_DATA* pInitialData, ID3D11Texture3D** ppTexture3D) override;
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* pResource, const D3D11_SHADER_RESOURCE_VIEW_DESC* pDesc, ID3D11ShaderResourceView** ppSRView) override;
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* pResource, const D3D11_UNORDERED_ACCESS_VIEW_DESC* pDesc, ID3D11UnorderedAccessView** ppUAView) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* pResource, const D3D11_RENDER_TARGET_VIEW_DESC* pDesc, ID3D11RenderTargetView** ppRTView) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* pResource, const D3D11_DEPTH_STENCIL_VIEW_DESC* pDesc, ID3D11DepthStencilView** ppDepthStencilView) override;
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* pInputElementDescs, UINT NumElements, const void* pShaderBytecodeWithInputSignature, SIZE_T BytecodeLength, ID3D11InputLayout** ppInputLayout) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11VertexShader** ppVertexShader) override;
    HRESULT STDMETHODCALLTYPE CreateHullShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11HullShader** ppHullShader) override;
    HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11DomainShader** ppDomainShader) override;
    HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11GeometryShader** ppGeometryShader) override;
    HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(const void* pShaderBytecode, SIZE_T BytecodeLength, const D3D11_SO_DECLARATION_ENTRY* pSODeclaration, UINT NumEntries, const UINT* pBufferStrides, UINT NumStrides, UINT RasterizedStream, ID3D11ClassLinkage* pClassLinkage, ID3D11GeometryShader** ppGeometryShader) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11PixelShader** ppPixelShader) override;
    HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* pShaderBytecode, SIZE_T BytecodeLength, ID3D11ClassLinkage* pClassLinkage, ID3D11ComputeShader** ppComputeShader) override;
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* pBlendStateDesc, ID3D11BlendState** ppBlendState) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* pDepthStencilDesc, ID3D11DepthStencilState** ppDepthStencilState) override;
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* pRasterizerDesc, ID3D11RasterizerState** ppRasterizerState) override;
    HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* pSamplerDesc, ID3D11SamplerState** ppSamplerState) override;
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* pQueryDesc, ID3D11Query** ppQuery) override;
    HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* pPredicateDesc, ID3D11Predicate** ppPredicate) override;
    // Answers 1 level for a supported combination and 0 for an unsupported one, so 0 is the only
    // valid sample quality.
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT Format, UINT SampleCount, UINT* pNumQualityLevels) override;
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return featureLevel_; }
    UINT STDMETHODCALLTYPE GetCreationFlags() override { return creationFlags_; }
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) override;
    // The size has to match the feature's structure exactly. A known feature with no configured
    // answer succeeds with a structure full of zeros.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE Feature, void* pFeatureSupportData, UINT FeatureSupportDataSize) override;

    // ID3D11Device1
    void STDMETHODCALLTYPE GetImmediateContext1(ID3D11DeviceContext1** ppImmediateContext) override;

    // IDXGIObject, IDXGIDevice, IDXGIDevice1
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override;
    HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** pAdapter) override;
    // Passing 0 restores the default of 3, and values above 16 are refused.
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT MaxLatency) override;
    HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* pMaxLatency) override;

    // ID3D11Debug
    HRESULT STDMETHODCALLTYPE ReportLiveDeviceObjects(D3D11_RLDO_FLAGS Flags) override;

    // ID3D11InfoQueue
    void STDMETHODCALLTYPE ClearStoredMessages() override { messages_.clear(); }
    HRESULT STDMETHODCALLTYPE GetMessage(UINT64 MessageIndex, D3D11_MESSAGE* pMessage, SIZE_T* pMessageByteLength) override;
    UINT64 STDMETHODCALLTYPE GetNumStoredMessages() override { return messages_.stored().size(); }
    HRESULT STDMETHODCALLTYPE AddStorageFilterEntries(D3D11_INFO_QUEUE_FILTER* pFilter) override;
    void STDMETHODCALLTYPE ClearStorageFilter() override { messages_.clearFilter(); }
    HRESULT STDMETHODCALLTYPE SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY Severity, BOOL bEnable) override;
    BOOL STDMETHODCALLTYPE GetBreakOnSeverity(D3D11_MESSAGE_SEVERITY Severity) override { return messages_.breaksOnSeverity(Severity); }

    // ID3D11ReferenceInspection
    const std::vector<DrawRecord>& STDMETHODCALLTYPE DrawRecords() override { return records_; }
    // Empties the same vector that DrawRecords returns by reference, so a caller who wants to keep
    // records must copy them first.
    void STDMETHODCALLTYPE ClearDrawRecords() override { records_.clear(); }
    // Returns a copy, which later messages or a clear do not change.
    std::vector<Message> STDMETHODCALLTYPE Messages() override { return messages_.stored(); }
    UINT64 STDMETHODCALLTYPE BreakCount() override { return messages_.breakCount(); }
    UINT STDMETHODCALLTYPE LiveObjectCount() override;
    std::map<std::string, UINT> STDMETHODCALLTYPE LiveObjectsByKind() override;
    // The result is a copy of one subresource's storage. It is empty for a resource of another
    // device and for a subresource that does not exist.
    std::vector<BYTE> STDMETHODCALLTYPE ResourceBytes(ID3D11Resource* pResource, UINT Subresource) override;
    UINT64 STDMETHODCALLTYPE ObjectId(ID3D11DeviceChild* pObject) override;
    // Keeps the number for queryPolls() until the next call replaces it.
    void STDMETHODCALLTYPE SetQueryPollsBeforeDone(UINT Polls) override { queryPolls_ = Polls; }
    // The sample count and the predicate value are independent: neither is derived from the other,
    // so a test has to pass a matching pair if it wants one.
    void STDMETHODCALLTYPE SetOcclusionResult(UINT64 SamplesPassed, BOOL PredicateValue) override;

    // For the objects of this device.
    UINT64 registerChild(ChildBase& child);
    // Removes only the list entry. The internal reference taken by registerChild is returned by a
    // separate releaseInternalRef call, which has to come afterwards.
    void unregisterChild(ChildBase& child);
    // May delete the device, so a caller without another reference must not touch it after this
    // call.
    void releaseInternalRef();
    void raise(D3D11_MESSAGE_CATEGORY category, D3D11_MESSAGE_SEVERITY severity, D3D11_MESSAGE_ID id, const std::string& text) {
        messages_.raise(category, severity, id, text);
    }
    // Raises the creation error and answers E_INVALIDARG.
    HRESULT refuse(const char* call, const std::string& why);
    bool owns(const ChildBase* child) const;
    void forgetState(const CachedState& state);
    // The push may reallocate the vector, which invalidates references to single records taken
    // earlier through DrawRecords.
    void appendRecord(DrawRecord record) { records_.push_back(std::move(record)); }
    UINT queryPolls() const { return queryPolls_; }
    UINT64 occlusionSamples() const { return occlusionSamples_; }
    BOOL predicateValue() const { return predicateValue_; }
    // Direct3D 11.1 raised the number of unordered access slots, so a device at level 11_0 gets 8
    // and one at 11_1 gets 64.
    UINT uavSlotCount() const { return featureLevel_ >= D3D_FEATURE_LEVEL_11_1 ? 64 : 8; }

private:
    // Private, so outside code can neither delete the device nor place it on the stack;
    // releaseInternalRef does the deleting.
    ~Device();
    template <class Object, class Interface, class Desc>
    HRESULT cachedState(const std::string& key, const Desc& desc, Interface** out);
    // Decides whether QueryInterface offers the debug interface and the info queue. It does not
    // gate raise, which passes messages on either way.
    bool isDebug() const { return (creationFlags_ & D3D11_CREATE_DEVICE_DEBUG) != 0; }

    // Starts at 1 for the creator, who therefore owns a reference without calling AddRef.
    std::atomic<ULONG> publicRefs_{1};
    // One for each registered child, plus a temporary one while Release clears the context.
    std::atomic<ULONG> internalRefs_{0};
    // A raw pointer with a counted reference behind it, taken in the constructor and released in
    // the destructor.
    IDXGIAdapter1* adapter_;
    D3D_FEATURE_LEVEL featureLevel_;
    UINT creationFlags_;
    // Stays within 1 to 16, since the setter turns 0 into 3 and refuses anything larger than 16.
    UINT maxFrameLatency_ = 3;
    UINT queryPolls_ = 0;
    UINT64 occlusionSamples_ = 0;
    BOOL predicateValue_ = FALSE;
    MessageQueue messages_;
    std::vector<DrawRecord> records_;

    mutable std::mutex mutex_;  // the live list, ids and the state cache
    // Goes up by one for each child and is not wound back when a child goes, so an id stays unique
    // for the device's lifetime.
    UINT64 nextId_ = 1;
    // Not owning: each child puts itself in on construction and takes itself out on destruction.
    std::set<ChildBase*> live_;
    // Not owning either, so an entry must be dropped through forgetState before its state is
    // destroyed, or the map would keep a dangling pointer.
    std::map<std::string, CachedState*> stateCache_;

    // Declared last and so built last: the Context constructor receives this device, and by then
    // the counts, queue, mutex and maps are ready.
    std::unique_ptr<Context> context_;
};

} // namespace d3dref

/*
 * Turns the Direct3D 11 context calls into work on one block of bound state. The per-stage calls
 * only add a stage index and pass on to shared private setters and getters: the setters check the
 * slot range, replace unusable objects by null and store a counted pointer, and the getters hand
 * out new references from the same slots. Problems in a Set call are reported as messages on the
 * device through raise, because these calls return nothing to the caller. Draws and dispatches
 * depend on what earlier Set calls stored, and ClearState puts the bound state back to the initial
 * values of the fields.
 */
#pragma once
// The immediate context: the bound state (with a reference on each bound object), the memory
// operations on resources and the draw and dispatch records. It shares its device's reference
// count. One thread at a time, as with any immediate context.

#include "child.h"

#include <d3dref/reference_device.h>

#include <array>
#include <vector>

namespace d3dref {

class Device;
class ResourceCore;
class ViewCore;
// Map and Unmap have a parameter of the same name, which hides this type inside their
// declarations.
struct Subresource;

// Implements the interface directly instead of deriving from Unknown or Child, because it has no
// count of its own: Unknown would bring a counter that starts at 1 and deletes the object at 0.
class Context final : public ID3D11DeviceContext1 {
public:
    // Stores the device by reference without counting it, so the device must outlive the context.
    explicit Context(Device& device);
    ~Context();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    // Counted on the device: a caller that holds only the context still keeps the device alive,
    // and releasing the context can drop the device's last reference.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    void STDMETHODCALLTYPE GetDevice(ID3D11Device** ppDevice) override;

    // The per-stage calls hold no logic. A check added here would cover one stage only; one added
    // to the shared helper covers all six.
    void STDMETHODCALLTYPE VSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) override { setConstantBuffers(StageVertex, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE VSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppViews) override { setShaderResources(StageVertex, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE VSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) override { setSamplers(StageVertex, StartSlot, NumSamplers, ppSamplers); }
    // The class instances are dropped here, so their parameter has no name. Only their number goes
    // on, which lets setShader warn when it is not 0.
    void STDMETHODCALLTYPE VSSetShader(ID3D11VertexShader* pShader, ID3D11ClassInstance* const*, UINT NumClassInstances) override { setShader(StageVertex, pShader, NumClassInstances); }
    void STDMETHODCALLTYPE VSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) override { getConstantBuffers(StageVertex, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE VSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppViews) override { getShaderResources(StageVertex, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE VSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override { getSamplers(StageVertex, StartSlot, NumSamplers, ppSamplers); }
    // The class instance array is left unwritten. The count comes back as 0, so the caller has no
    // instances to read or release.
    void STDMETHODCALLTYPE VSGetShader(ID3D11VertexShader** ppShader, ID3D11ClassInstance**, UINT* pNumClassInstances) override { getShader(StageVertex, ppShader, pNumClassInstances); }

    // Slots are separate for each stage: binding a buffer to pixel slot 0 leaves vertex slot 0 as
    // it was, so a buffer that both stages read has to be set twice.
    void STDMETHODCALLTYPE PSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) override { setConstantBuffers(StagePixel, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE PSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppViews) override { setShaderResources(StagePixel, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE PSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) override { setSamplers(StagePixel, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE PSSetShader(ID3D11PixelShader* pShader, ID3D11ClassInstance* const*, UINT NumClassInstances) override { setShader(StagePixel, pShader, NumClassInstances); }
    void STDMETHODCALLTYPE PSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) override { getConstantBuffers(StagePixel, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE PSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppViews) override { getShaderResources(StagePixel, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE PSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override { getSamplers(StagePixel, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE PSGetShader(ID3D11PixelShader** ppShader, ID3D11ClassInstance**, UINT* pNumClassInstances) override { getShader(StagePixel, ppShader, pNumClassInstances); }

    void STDMETHODCALLTYPE HSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) override { setConstantBuffers(StageHull, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE HSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppViews) override { setShaderResources(StageHull, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE HSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) override { setSamplers(StageHull, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE HSSetShader(ID3D11HullShader* pShader, ID3D11ClassInstance* const*, UINT NumClassInstances) override { setShader(StageHull, pShader, NumClassInstances); }
    void STDMETHODCALLTYPE HSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) override { getConstantBuffers(StageHull, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE HSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppViews) override { getShaderResources(StageHull, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE HSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override { getSamplers(StageHull, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE HSGetShader(ID3D11HullShader** ppShader, ID3D11ClassInstance**, UINT* pNumClassInstances) override { getShader(StageHull, ppShader, pNumClassInstances); }

    void STDMETHODCALLTYPE DSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) override { setConstantBuffers(StageDomain, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE DSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppViews) override { setShaderResources(StageDomain, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE DSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) override { setSamplers(StageDomain, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE DSSetShader(ID3D11DomainShader* pShader, ID3D11ClassInstance* const*, UINT NumClassInstances) override { setShader(StageDomain, pShader, NumClassInstances); }
    void STDMETHODCALLTYPE DSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) override { getConstantBuffers(StageDomain, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE DSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppViews) override { getShaderResources(StageDomain, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE DSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override { getSamplers(StageDomain, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE DSGetShader(ID3D11DomainShader** ppShader, ID3D11ClassInstance**, UINT* pNumClassInstances) override { getShader(StageDomain, ppShader, pNumClassInstances); }

    // The order of these groups has no meaning; the stage constant alone selects the entry in
    // stages_.
    void STDMETHODCALLTYPE GSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) override { setConstantBuffers(StageGeometry, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE GSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppViews) override { setShaderResources(StageGeometry, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE GSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) override { setSamplers(StageGeometry, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE GSSetShader(ID3D11GeometryShader* pShader, ID3D11ClassInstance* const*, UINT NumClassInstances) override { setShader(StageGeometry, pShader, NumClassInstances); }
    void STDMETHODCALLTYPE GSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) override { getConstantBuffers(StageGeometry, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE GSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppViews) override { getShaderResources(StageGeometry, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE GSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override { getSamplers(StageGeometry, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE GSGetShader(ID3D11GeometryShader** ppShader, ID3D11ClassInstance**, UINT* pNumClassInstances) override { getShader(StageGeometry, ppShader, pNumClassInstances); }

    void STDMETHODCALLTYPE CSSetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppConstantBuffers) override { setConstantBuffers(StageCompute, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE CSSetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView* const* ppViews) override { setShaderResources(StageCompute, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE CSSetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState* const* ppSamplers) override { setSamplers(StageCompute, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE CSSetShader(ID3D11ComputeShader* pShader, ID3D11ClassInstance* const*, UINT NumClassInstances) override { setShader(StageCompute, pShader, NumClassInstances); }
    // Not forwarded to a stage helper, because the unordered access slots exist once and not per
    // stage, and their limit is asked from the device on each call.
    void STDMETHODCALLTYPE CSSetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs, ID3D11UnorderedAccessView* const* ppViews, const UINT* pUAVInitialCounts) override;
    void STDMETHODCALLTYPE CSGetConstantBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppConstantBuffers) override { getConstantBuffers(StageCompute, StartSlot, NumBuffers, ppConstantBuffers); }
    void STDMETHODCALLTYPE CSGetShaderResources(UINT StartSlot, UINT NumViews, ID3D11ShaderResourceView** ppViews) override { getShaderResources(StageCompute, StartSlot, NumViews, ppViews); }
    void STDMETHODCALLTYPE CSGetSamplers(UINT StartSlot, UINT NumSamplers, ID3D11SamplerState** ppSamplers) override { getSamplers(StageCompute, StartSlot, NumSamplers, ppSamplers); }
    void STDMETHODCALLTYPE CSGetShader(ID3D11ComputeShader** ppShader, ID3D11ClassInstance**, UINT* pNumClassInstances) override { getShader(StageCompute, ppShader, pNumClassInstances); }
    void STDMETHODCALLTYPE CSGetUnorderedAccessViews(UINT StartSlot, UINT NumUAVs, ID3D11UnorderedAccessView** ppViews) override;

    void STDMETHODCALLTYPE IASetInputLayout(ID3D11InputLayout* pInputLayout) override;
    // Each of the three arrays may be null. Null buffers unbind the slots, null strides or offsets
    // store 0.
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer* const* ppVertexBuffers, const UINT* pStrides, const UINT* pOffsets) override;
    // The format matters only with a buffer; unbinding with null accepts any format and stores
    // DXGI_FORMAT_UNKNOWN.
    void STDMETHODCALLTYPE IASetIndexBuffer(ID3D11Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) override;
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY Topology) override;
    void STDMETHODCALLTYPE IAGetInputLayout(ID3D11InputLayout** ppInputLayout) override;
    // Unlike the Set call this raises nothing for slots past the end; they read back as a null
    // buffer with stride and offset 0.
    void STDMETHODCALLTYPE IAGetVertexBuffers(UINT StartSlot, UINT NumBuffers, ID3D11Buffer** ppVertexBuffers, UINT* pStrides, UINT* pOffsets) override;
    void STDMETHODCALLTYPE IAGetIndexBuffer(ID3D11Buffer** pIndexBuffer, DXGI_FORMAT* Format, UINT* Offset) override;
    void STDMETHODCALLTYPE IAGetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY* pTopology) override;

    // There is no start slot: the call replaces the whole set, so targets from NumBuffers on
    // become null.
    void STDMETHODCALLTYPE SOSetTargets(UINT NumBuffers, ID3D11Buffer* const* ppSOTargets, const UINT* pOffsets) override;
    void STDMETHODCALLTYPE SOGetTargets(UINT NumBuffers, ID3D11Buffer** ppSOTargets) override;

    void STDMETHODCALLTYPE RSSetState(ID3D11RasterizerState* pRasterizerState) override;
    // Replaces the whole list. A refused call leaves the earlier list in place, and a count of 0
    // empties it.
    void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D11_VIEWPORT* pViewports) override;
    void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D11_RECT* pRects) override;
    void STDMETHODCALLTYPE RSGetState(ID3D11RasterizerState** ppRasterizerState) override;
    // Works in two ways: with a null array it returns the number bound, with an array it fills as
    // many entries as the caller's count says.
    void STDMETHODCALLTYPE RSGetViewports(UINT* pNumViewports, D3D11_VIEWPORT* pViewports) override;
    void STDMETHODCALLTYPE RSGetScissorRects(UINT* pNumRects, D3D11_RECT* pRects) override;

    // Also changes the shader-resource slots of every stage: a view of a resource that becomes a
    // target here is removed from them, with a warning for each slot.
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews, ID3D11RenderTargetView* const* ppRenderTargetViews, ID3D11DepthStencilView* pDepthStencilView) override;
    // A null BlendFactor stands for 1, 1, 1, 1 and not for "keep the current factor".
    void STDMETHODCALLTYPE OMSetBlendState(ID3D11BlendState* pBlendState, const FLOAT BlendFactor[4], UINT SampleMask) override;
    void STDMETHODCALLTYPE OMSetDepthStencilState(ID3D11DepthStencilState* pDepthStencilState, UINT StencilRef) override;
    void STDMETHODCALLTYPE OMGetRenderTargets(UINT NumViews, ID3D11RenderTargetView** ppRenderTargetViews, ID3D11DepthStencilView** ppDepthStencilView) override;
    void STDMETHODCALLTYPE OMGetBlendState(ID3D11BlendState** ppBlendState, FLOAT BlendFactor[4], UINT* pSampleMask) override;
    void STDMETHODCALLTYPE OMGetDepthStencilState(ID3D11DepthStencilState** ppDepthStencilState, UINT* pStencilRef) override;

    void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) override;
    void STDMETHODCALLTYPE DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) override;
    void STDMETHODCALLTYPE DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) override;
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation, UINT StartInstanceLocation) override;
    // The counts are not parameters here; they come from the buffer at the given byte offset, as
    // consecutive 32-bit values: four for this call, five for the indexed one and three for
    // DispatchIndirect.
    void STDMETHODCALLTYPE DrawInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) override;
    void STDMETHODCALLTYPE DrawIndexedInstancedIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) override;
    void STDMETHODCALLTYPE Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) override;
    void STDMETHODCALLTYPE DispatchIndirect(ID3D11Buffer* pBufferForArgs, UINT AlignedByteOffsetForArgs) override;

    HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags, D3D11_MAPPED_SUBRESOURCE* pMappedResource) override;
    void STDMETHODCALLTYPE Unmap(ID3D11Resource* pResource, UINT Subresource) override;
    void STDMETHODCALLTYPE UpdateSubresource(ID3D11Resource* pDstResource, UINT DstSubresource, const D3D11_BOX* pDstBox, const void* pSrcData, UINT SrcRowPitch, UINT SrcDepthPitch) override;
    void STDMETHODCALLTYPE CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) override;
    void STDMETHODCALLTYPE ResolveSubresource(ID3D11Resource* pDstResource, UINT DstSubresource, ID3D11Resource* pSrcResource, UINT SrcSubresource, DXGI_FORMAT Format) override;
    void STDMETHODCALLTYPE GenerateMips(ID3D11ShaderResourceView* pShaderResourceView) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D11RenderTargetView* pRenderTargetView, const FLOAT ColorRGBA[4]) override;
    void STDMETHODCALLTYPE ClearDepthStencilView(ID3D11DepthStencilView* pDepthStencilView, UINT ClearFlags, FLOAT Depth, UINT8 Stencil) override;
    void STDMETHODCALLTYPE DiscardView(ID3D11View* pResourceView) override;

    void STDMETHODCALLTYPE Begin(ID3D11Asynchronous* pAsync) override;
    void STDMETHODCALLTYPE End(ID3D11Asynchronous* pAsync) override;
    HRESULT STDMETHODCALLTYPE GetData(ID3D11Asynchronous* pAsync, void* pData, UINT DataSize, UINT GetDataFlags) override;

    void STDMETHODCALLTYPE ClearState() override;
    // Does nothing: bindings and their references stay exactly as they were.
    void STDMETHODCALLTYPE Flush() override {}

private:
    // What one shader stage has bound. A default-constructed value means nothing is bound, which
    // ClearState uses to reset all stages with one swap.
    struct StageBindings {
        // Kept as the common base interface so that all stages can share this struct. getShader
        // casts it back to the stage's own shader type, which holds because each public setter
        // accepts only that type for its stage.
        RefPtr<ID3D11DeviceChild> shader;
        // The length of each array must match the limit its setter passes to slotsFit, since the
        // setter indexes the array with no other check.
        std::array<RefPtr<ID3D11Buffer>, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT> constantBuffers;
        std::array<RefPtr<ID3D11ShaderResourceView>, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT> shaderResources;
        std::array<RefPtr<ID3D11SamplerState>, D3D11_COMMONSHADER_SAMPLER_SLOT_COUNT> samplers;
    };
    // One vertex buffer slot. The default value doubles as the answer IAGetVertexBuffers gives for
    // a slot out of range.
    struct VertexBinding {
        RefPtr<ID3D11Buffer> buffer;
        // Stored as given even when the buffer was refused and is null, so a stride other than 0
        // does not prove that a buffer is bound.
        UINT stride = 0;
        UINT offset = 0;
    };

    // Severity comes last here so that it can default to an error; the device's own raise takes it
    // second.
    void raise(D3D11_MESSAGE_CATEGORY category, D3D11_MESSAGE_ID id, const std::string& text,
               D3D11_MESSAGE_SEVERITY severity = D3D11_MESSAGE_SEVERITY_ERROR);
    // Whether the range of slots is within `count`; raises otherwise.
    bool slotsFit(const char* call, UINT start, UINT num, UINT count);
    // A buffer to bind: null stays null; a foreign buffer or one without `bindFlag` becomes null.
    ID3D11Buffer* acceptBuffer(const char* call, ID3D11Buffer* buffer, UINT bindFlag);
    // An object to use: null stays null; an object of another device (or kind) becomes null.
    template <class Impl, class I>
    I* accept(const char* call, I* object) {
        // The null test comes first, so unbinding with null raises no message. The cast result
        // serves only the ownership check; what is returned is the interface pointer the caller
        // passed, with no reference added. The setter's RefPtr adds that.
        return object && isOwn(call, implOf<Impl>(object)) ? object : nullptr;
    }
    // Needs the implementation pointer as a ChildBase, so a type given to accept must derive from
    // ChildBase.
    bool isOwn(const char* call, const ChildBase* object);

    // The three slot setters share one pattern: refuse the whole call when the range does not fit,
    // then judge each entry alone, so one bad object becomes null while its neighbours are still
    // bound.
    void setConstantBuffers(Stage stage, UINT start, UINT num, ID3D11Buffer* const* buffers);
    void setShaderResources(Stage stage, UINT start, UINT num, ID3D11ShaderResourceView* const* views);
    void setSamplers(Stage stage, UINT start, UINT num, ID3D11SamplerState* const* samplers);
    void setShader(Stage stage, ID3D11DeviceChild* shader, UINT classInstances);
    // The getters write one entry for each requested slot, with a new reference where something is
    // bound. The caller has to release each of them.
    void getConstantBuffers(Stage stage, UINT start, UINT num, ID3D11Buffer** out);
    void getShaderResources(Stage stage, UINT start, UINT num, ID3D11ShaderResourceView** out);
    void getSamplers(Stage stage, UINT start, UINT num, ID3D11SamplerState** out);
    // Defined in context_bindings.cpp, as it is a template that reads the untyped shader slot and
    // casts it to Shader.
    template <class Shader>
    void getShader(Stage stage, Shader** out, UINT* classInstances);
    // Empties every shader-resource slot that shows `resource`.
    void unbindShaderResourcesOf(ID3D11Resource* resource);

    // Draws and dispatches: the checks, then the record.
    DrawRecord snapshot(DrawKind kind) const;
    bool checkDraw(const DrawRecord& record, bool isIndexed);
    void checkHazards(bool isCompute);
    // The bound state against the bound shaders' reflection: view dimensions, constant-buffer
    // sizes and, for draws, the input layout against the vertex shader's inputs.
    void checkShaderBindings(bool isCompute);
    void record(DrawRecord record, bool isIndexed);
    bool readArguments(const char* call, ID3D11Buffer* buffer, UINT offset, UINT bytes, void* out);

    // Gives back two results: the returned subresource and, through the reference parameter, the
    // core of the resource.
    Subresource* mappable(const char* call, ResourceCore*& core, ID3D11Resource* resource, UINT subresource);

    // A plain reference and not a RefPtr: the context shares the device's count, so a reference
    // held here would be one the device holds on itself, and the count could never reach 0.
    Device& device_;
    // Indexed by Stage, so the Stage values have to run from 0 to StageCount - 1.
    std::array<StageBindings, StageCount> stages_;
    // The array has room for 64 views, but the slots a caller may set are limited by the device's
    // uavSlotCount, which must therefore not exceed 64.
    std::array<RefPtr<ID3D11UnorderedAccessView>, 64> unorderedAccessViews_;
    RefPtr<ID3D11InputLayout> inputLayout_;
    std::array<VertexBinding, D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT> vertexBuffers_;
    RefPtr<ID3D11Buffer> indexBuffer_;
    // Format and offset follow indexBuffer_: while it is null they are DXGI_FORMAT_UNKNOWN and 0,
    // so code that reads them never sees values left from an earlier buffer.
    DXGI_FORMAT indexFormat_ = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset_ = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology_ = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    std::array<RefPtr<ID3D11Buffer>, D3D11_SO_BUFFER_SLOT_COUNT> streamOutTargets_;
    RefPtr<ID3D11RasterizerState> rasterizerState_;
    // The size of the vector is the number bound, from 0 to 16; entries past it do not exist and
    // have to be checked for before indexing.
    std::vector<D3D11_VIEWPORT> viewports_;
    std::vector<D3D11_RECT> scissors_;
    // Gaps are allowed: a null entry can stand before a bound one, so a loop over the targets must
    // test each and not stop at the first null.
    std::array<RefPtr<ID3D11RenderTargetView>, D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT> renderTargets_;
    RefPtr<ID3D11DepthStencilView> depthStencilView_;
    RefPtr<ID3D11BlendState> blendState_;
    // The initial values here and below are repeated by hand in ClearState; a change to one has to
    // be made in both, or a cleared context would differ from a new one.
    FLOAT blendFactor_[4] = {1, 1, 1, 1};
    UINT sampleMask_ = D3D11_DEFAULT_SAMPLE_MASK;
    RefPtr<ID3D11DepthStencilState> depthStencilState_;
    UINT stencilRef_ = 0;
};

} // namespace d3dref

#pragma once
// What the reference device lets tests see: the record of every draw and dispatch, the message
// list, live objects by kind and the bytes of resources. Reached from the device with
// QueryInterface(IID_ID3D11ReferenceInspection); the device's reference count covers it.
// Objects appear in records by their id (ObjectId), never by pointer, so a record stays readable
// after the objects it names are gone. Id 0 means nothing was bound.

#include <d3d11_1.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace d3dref {

// The byte DiscardView writes over a view's contents.
inline constexpr BYTE kDiscardMarker = 0xDD;

enum Stage { StageVertex = 0, StageHull, StageDomain, StageGeometry, StagePixel, StageCompute, StageCount };

enum class DrawKind {
    Draw,
    DrawIndexed,
    DrawInstanced,
    DrawIndexedInstanced,
    DrawInstancedIndirect,
    DrawIndexedInstancedIndirect,
    Dispatch,
    DispatchIndirect,
};

struct VertexBufferBinding {
    UINT64 buffer = 0;
    UINT stride = 0;
    UINT offset = 0;
};

struct StageRecord {
    UINT64 shader = 0;
    // Slots 0 up to the highest bound one. The bytes are a copy taken at the draw.
    std::vector<UINT64> constantBuffers;
    std::vector<std::vector<BYTE>> constantBufferBytes;
    std::vector<UINT64> shaderResources;
    std::vector<UINT64> samplers;
};

struct DrawRecord {
    DrawKind kind = DrawKind::Draw;
    // Counts as the call gave them; for the indirect calls, as read from the argument buffer.
    UINT vertexCount = 0;  // per instance
    UINT indexCount = 0;   // per instance
    UINT instanceCount = 0;
    UINT startVertex = 0;
    UINT startIndex = 0;
    INT baseVertex = 0;
    UINT startInstance = 0;
    UINT groupCountX = 0, groupCountY = 0, groupCountZ = 0;
    UINT64 argumentBuffer = 0;
    UINT argumentOffset = 0;

    UINT64 inputLayout = 0;
    std::vector<VertexBufferBinding> vertexBuffers;  // slots 0 up to the highest bound one
    UINT64 indexBuffer = 0;
    DXGI_FORMAT indexFormat = DXGI_FORMAT_UNKNOWN;
    UINT indexOffset = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;

    std::array<StageRecord, StageCount> stages;
    std::vector<UINT64> unorderedAccessViews;  // compute stage
    std::vector<UINT64> streamOutTargets;

    // The bound state objects and their descriptions (the defaults when none is bound).
    UINT64 blendState = 0;
    D3D11_BLEND_DESC blend{};
    FLOAT blendFactor[4] = {1, 1, 1, 1};
    UINT sampleMask = D3D11_DEFAULT_SAMPLE_MASK;
    UINT64 depthStencilState = 0;
    D3D11_DEPTH_STENCIL_DESC depthStencil{};
    UINT stencilRef = 0;
    UINT64 rasterizerState = 0;
    D3D11_RASTERIZER_DESC rasterizer{};
    std::vector<D3D11_VIEWPORT> viewports;
    std::vector<D3D11_RECT> scissors;

    std::vector<UINT64> renderTargets;  // slots 0 up to the highest bound one
    UINT64 depthStencilView = 0;
};

struct Message {
    D3D11_MESSAGE_CATEGORY category;
    D3D11_MESSAGE_SEVERITY severity;
    D3D11_MESSAGE_ID id;
    std::string text;
};

} // namespace d3dref

struct ID3D11ReferenceInspection : public IUnknown {
    virtual const std::vector<d3dref::DrawRecord>& STDMETHODCALLTYPE DrawRecords() = 0;
    virtual void STDMETHODCALLTYPE ClearDrawRecords() = 0;
    // The stored messages (after the info queue's storage filters), oldest first.
    virtual std::vector<d3dref::Message> STDMETHODCALLTYPE Messages() = 0;
    // Messages raised at a severity the info queue was told to break on.
    virtual UINT64 STDMETHODCALLTYPE BreakCount() = 0;
    // Live objects the device created (resources, views, shaders, layouts, states, queries).
    virtual UINT STDMETHODCALLTYPE LiveObjectCount() = 0;
    virtual std::map<std::string, UINT> STDMETHODCALLTYPE LiveObjectsByKind() = 0;
    // A copy of a subresource's bytes (every sample of a multisampled one, sample after sample);
    // empty for an object of another device or a subresource out of range.
    virtual std::vector<BYTE> STDMETHODCALLTYPE ResourceBytes(ID3D11Resource* pResource, UINT Subresource) = 0;
    // The id records use for a device child; 0 for null or a foreign object.
    virtual UINT64 STDMETHODCALLTYPE ObjectId(ID3D11DeviceChild* pObject) = 0;
    // GetData answers S_FALSE this many times after each End before the result (default 0).
    virtual void STDMETHODCALLTYPE SetQueryPollsBeforeDone(UINT Polls) = 0;
    // Results of occlusion queries and occlusion predicates (defaults 0 and FALSE).
    virtual void STDMETHODCALLTYPE SetOcclusionResult(UINT64 SamplesPassed, BOOL PredicateValue) = 0;
};
VANTREL_D3D_IID(ID3D11ReferenceInspection, 0xb405fe50, 0x7487, 0x4316, 0xa6, 0x18, 0xed, 0x76, 0xbe, 0xe8, 0x10, 0x45);

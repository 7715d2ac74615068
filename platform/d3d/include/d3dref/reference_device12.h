#pragma once
// What the Direct3D 12 reference device lets tests see: the executed draws and dispatches with
// their resolved bindings, the executed barriers, the debug log, live objects by kind, resource
// bytes and tracked states, and the deferred-completion mode of its queues. Reached from the
// device with QueryInterface(IID_ID3D12ReferenceInspection); the device's reference count covers it.
// Objects appear in records by id (ObjectId), never by pointer; id 0 means nothing.

#include <dxgi1_2.h>
#include <directx/d3d12.h>
#include <dxguids/dxguids.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace d3dref {

// A descriptor as a heap slot holds it. Null views (no resource) keep their description.
struct DescriptorRecord {
    enum class Type { Empty, ConstantBuffer, ShaderResource, UnorderedAccess, Sampler, RenderTarget, DepthStencil };
    Type type = Type::Empty;
    UINT64 resource = 0;
    UINT64 counterResource = 0;
    bool hasDesc = false;  // the view was made with a description, not the resource's defaults
    D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{};
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
    D3D12_SAMPLER_DESC sampler{};
    D3D12_RENDER_TARGET_VIEW_DESC rtv{};
    D3D12_DEPTH_STENCIL_VIEW_DESC dsv{};
};

// A root signature as it was deserialised; ranges and samplers are owned here.
struct RootSignatureLayout {
    struct Parameter {
        D3D12_ROOT_PARAMETER_TYPE type = D3D12_ROOT_PARAMETER_TYPE_CBV;
        D3D12_SHADER_VISIBILITY visibility = D3D12_SHADER_VISIBILITY_ALL;
        UINT shaderRegister = 0, registerSpace = 0, num32BitValues = 0;  // constants and root views
        std::vector<D3D12_DESCRIPTOR_RANGE> ranges;                       // tables
    };
    std::vector<Parameter> parameters;
    std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    D3D12_ROOT_SIGNATURE_FLAGS flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
};

// A pipeline state's full description. The pointers inside `graphics` and `compute` point into
// the vectors of this record.
struct PipelineDescription {
    bool isCompute = false;
    UINT64 rootSignature = 0;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphics{};
    D3D12_COMPUTE_PIPELINE_STATE_DESC compute{};
    std::vector<D3D12_INPUT_ELEMENT_DESC> inputElements;
    std::vector<std::string> semanticNames;
    // Byte code by stage: vertex, pixel, domain, hull, geometry, compute.
    std::vector<BYTE> byteCode[6];
};

// What a root parameter held at a draw.
struct RootArgument {
    enum class Kind { Unset, Constants, ConstantBufferView, ShaderResourceView, UnorderedAccessView, Table };
    Kind kind = Kind::Unset;
    std::vector<UINT> constants;
    // Root views: the resource the GPU address falls in and the offset into it.
    UINT64 resource = 0;
    UINT64 offset = 0;
    D3D12_GPU_VIRTUAL_ADDRESS address = 0;
    // Tables: the base handle and, range by range, the descriptors it names at execution.
    D3D12_GPU_DESCRIPTOR_HANDLE table{};
    std::vector<DescriptorRecord> descriptors;
};

struct VertexBufferRecord {
    UINT64 resource = 0;
    UINT64 offset = 0;
    UINT size = 0;
    UINT stride = 0;
};

struct IndexBufferRecord {
    UINT64 resource = 0;
    UINT64 offset = 0;
    UINT size = 0;
    DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
};

enum class DrawKind12 { DrawInstanced, DrawIndexedInstanced, Dispatch };

struct DrawRecord12 {
    DrawKind12 kind = DrawKind12::DrawInstanced;
    UINT vertexCountPerInstance = 0, indexCountPerInstance = 0, instanceCount = 0;
    UINT startVertex = 0, startIndex = 0, startInstance = 0;
    INT baseVertex = 0;
    UINT groupCountX = 0, groupCountY = 0, groupCountZ = 0;

    UINT64 commandList = 0;
    UINT64 rootSignature = 0;
    std::shared_ptr<const RootSignatureLayout> rootLayout;
    UINT64 pipelineState = 0;
    std::shared_ptr<const PipelineDescription> pipeline;
    std::vector<RootArgument> rootArguments;  // one per root parameter

    std::vector<VertexBufferRecord> vertexBuffers;  // slots 0 up to the highest set one
    IndexBufferRecord indexBuffer;
    std::vector<DescriptorRecord> renderTargets;
    DescriptorRecord depthStencil;  // Type::Empty when none is bound
    std::vector<D3D12_VIEWPORT> viewports;
    std::vector<D3D12_RECT> scissors;
    D3D12_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
};

// A barrier as executed. Transitions name their subresource (0xFFFFFFFF for all).
struct BarrierRecord {
    D3D12_RESOURCE_BARRIER_TYPE type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    UINT64 resource = 0;
    UINT subresource = 0;
    D3D12_RESOURCE_STATES before = D3D12_RESOURCE_STATE_COMMON, after = D3D12_RESOURCE_STATE_COMMON;
    UINT64 commandList = 0;
};

} // namespace d3dref

struct ID3D12ReferenceInspection : public IUnknown {
    // Every draw and dispatch executed on the device's queues, in execution order.
    virtual std::vector<d3dref::DrawRecord12> STDMETHODCALLTYPE Draws() = 0;
    virtual std::vector<d3dref::BarrierRecord> STDMETHODCALLTYPE Barriers() = 0;
    // Clears the draw and barrier records.
    virtual void STDMETHODCALLTYPE ClearRecords() = 0;
    // One entry per misuse found: states, descriptor bounds, maps, root signatures.
    virtual std::vector<std::string> STDMETHODCALLTYPE DebugLog() = 0;
    virtual void STDMETHODCALLTYPE ClearDebugLog() = 0;
    // Objects the device created and that are still referenced (queues, lists, heaps, ...).
    virtual UINT STDMETHODCALLTYPE LiveObjectCount() = 0;
    virtual std::map<std::string, UINT> STDMETHODCALLTYPE LiveObjectsByKind() = 0;
    // A copy of a subresource's bytes (rows tightly packed); empty for a foreign object or an
    // index out of range.
    virtual std::vector<BYTE> STDMETHODCALLTYPE ResourceBytes(ID3D12Resource* pResource, UINT Subresource) = 0;
    // The state the device tracks for a subresource (as of the work executed so far).
    virtual D3D12_RESOURCE_STATES STDMETHODCALLTYPE TrackedState(ID3D12Resource* pResource, UINT Subresource) = 0;
    virtual UINT64 STDMETHODCALLTYPE ObjectId(ID3D12Object* pObject) = 0;
    // What the slot a CPU handle names in a heap of the type holds; an empty record (and no log
    // entry) for a handle in no such heap.
    virtual d3dref::DescriptorRecord STDMETHODCALLTYPE CpuDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE Handle, D3D12_DESCRIPTOR_HEAP_TYPE Type) = 0;
    // Deferred completion: executed work stays pending (nothing of it happens) until it is waited
    // for or advanced. Turning the mode off completes everything pending.
    virtual void STDMETHODCALLTYPE SetDeferredCompletion(BOOL Deferred) = 0;
    // Completes the oldest `Count` pending submissions and signals (all of them for UINT_MAX).
    virtual void STDMETHODCALLTYPE CompletePendingWork(UINT Count) = 0;
    virtual UINT STDMETHODCALLTYPE PendingWorkCount() = 0;
};
VANTREL_D3D_IID(ID3D12ReferenceInspection, 0x6a1d2c47, 0x93b0, 0x4e55, 0xa2, 0x1f, 0x7c, 0x30, 0xe8, 0x5d, 0x44, 0x9b);

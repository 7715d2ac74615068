/*
 * Splits D3D12 command lists into a recording half and a replay half, so nothing bound while
 * recording takes effect until the list runs. Each recorded step is a stored function that later
 * receives the device and an ExecutionState, and that state is how a setter reaches the draws,
 * dispatches and clears behind it. The graphics and compute root setters share private helpers,
 * told apart by a flag. A list is recorded, closed and then handed to a queue, which reads it
 * through commands() and allocator(); Reset opens it for a new recording.
 */
#pragma once
// Graphics command lists: recording turns every call into a command; a queue runs the commands
// in order against an execution state (the GPU's view of bound state), which resolves bindings,
// checks resource states and performs copies, clears and barriers.

#include "object.h"
#include "pipeline.h"
#include "queue.h"
#include "resource.h"

#include <functional>
#include <vector>

namespace d3dref::d3d12 {

class DescriptorHeap;

// The bound state while a list executes.
struct ExecutionState {
    UINT64 list = 0;
    // Graphics and compute each have their own root signature and arguments, as in D3D12, so
    // setting one side must leave the other untouched.
    RefPtr<ID3D12RootSignature> graphicsRoot, computeRoot;
    std::vector<RootArgument> graphicsArguments, computeArguments;
    // One slot serves both kinds of pipeline: in D3D12, binding a compute pipeline replaces the
    // graphics one and the reverse.
    RefPtr<ID3D12PipelineState> pipeline;
    // D3D12 allows one bound heap of each of these two types at a time, so two pointers are enough
    // and no list is needed.
    RefPtr<ID3D12DescriptorHeap> viewHeap, samplerHeap;
    std::vector<D3D12_VERTEX_BUFFER_VIEW> vertexBuffers;
    // The braces zero the view, so before any index buffer is set its address and size are both 0.
    D3D12_INDEX_BUFFER_VIEW indexBuffer{};
    // Holds descriptor records rather than CPU handles, so using a target here needs no second
    // lookup in its heap.
    std::vector<DescriptorRecord> renderTargets;
    DescriptorRecord depthStencil;
    std::vector<D3D12_VIEWPORT> viewports;
    std::vector<D3D12_RECT> scissors;
    D3D12_PRIMITIVE_TOPOLOGY topology = D3D_PRIMITIVE_TOPOLOGY_UNDEFINED;
};

using Command = std::function<void(Device&, ExecutionState&)>;

class CommandList final : public Object<ID3D12GraphicsCommandList, ID3D12CommandList, ID3D12DeviceChild> {
public:
    CommandList(Device& device, D3D12_COMMAND_LIST_TYPE type, CommandAllocator* allocator, ID3D12PipelineState* initial);
    ~CommandList() override;

    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType(void) override { return type_; }
    HRESULT STDMETHODCALLTYPE Close(void) override;
    // D3D12 lets an application reset a list straight after submitting it. This works with
    // commands() returning a copy: clearing or refilling commands_ does not disturb a copy already
    // taken.
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* pAllocator, ID3D12PipelineState* pInitialState) override;
    void STDMETHODCALLTYPE ClearState(ID3D12PipelineState* pPipelineState) override;
    void STDMETHODCALLTYPE DrawInstanced(UINT VertexCountPerInstance, UINT InstanceCount, UINT StartVertexLocation, UINT StartInstanceLocation) override;
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT IndexCountPerInstance, UINT InstanceCount, UINT StartIndexLocation, INT BaseVertexLocation, UINT StartInstanceLocation) override;
    void STDMETHODCALLTYPE Dispatch(UINT ThreadGroupCountX, UINT ThreadGroupCountY, UINT ThreadGroupCountZ) override;
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* pDstBuffer, UINT64 DstOffset, ID3D12Resource* pSrcBuffer, UINT64 SrcOffset, UINT64 NumBytes) override;
    // By D3D12's rules a null pSrcBox means the whole source subresource, and a box excludes its
    // far edges: left 4 and right 8 copy four columns, 4 to 7.
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* pDst, UINT DstX, UINT DstY, UINT DstZ, const D3D12_TEXTURE_COPY_LOCATION* pSrc, const D3D12_BOX* pSrcBox) override;
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource* pDstResource, ID3D12Resource* pSrcResource) override;
    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource*, const D3D12_TILED_RESOURCE_COORDINATE*, const D3D12_TILE_REGION_SIZE*, ID3D12Resource*, UINT64, D3D12_TILE_COPY_FLAGS) override { notImplemented("CopyTiles"); }
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource*, UINT, ID3D12Resource*, UINT, DXGI_FORMAT) override { notImplemented("ResolveSubresource"); }
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY PrimitiveTopology) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D12_VIEWPORT* pViewports) override;
    void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D12_RECT* pRects) override;
    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT[4]) override {}
    void STDMETHODCALLTYPE OMSetStencilRef(UINT) override {}
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* pPipelineState) override;
    void STDMETHODCALLTYPE ResourceBarrier(UINT NumBarriers, const D3D12_RESOURCE_BARRIER* pBarriers) override;
    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList*) override { notImplemented("ExecuteBundle"); }
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT NumDescriptorHeaps, ID3D12DescriptorHeap* const* ppDescriptorHeaps) override;
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature* pRootSignature) override { setRootSignature(true, pRootSignature); }
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* pRootSignature) override { setRootSignature(false, pRootSignature); }
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT RootParameterIndex, D3D12_GPU_DESCRIPTOR_HANDLE BaseDescriptor) override { setTable(true, RootParameterIndex, BaseDescriptor); }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT RootParameterIndex, D3D12_GPU_DESCRIPTOR_HANDLE BaseDescriptor) override { setTable(false, RootParameterIndex, BaseDescriptor); }
    // SrcData is a parameter, so its address dies when this call returns; setConstants has to copy
    // the value, not keep the pointer. The offset counts 32-bit values, not bytes: offset 3 is the
    // fourth value, at byte 12.
    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT RootParameterIndex, UINT SrcData, UINT DestOffsetIn32BitValues) override { setConstants(true, RootParameterIndex, 1, &SrcData, DestOffsetIn32BitValues); }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT RootParameterIndex, UINT SrcData, UINT DestOffsetIn32BitValues) override { setConstants(false, RootParameterIndex, 1, &SrcData, DestOffsetIn32BitValues); }
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT RootParameterIndex, UINT Num32BitValuesToSet, const void* pSrcData, UINT DestOffsetIn32BitValues) override { setConstants(true, RootParameterIndex, Num32BitValuesToSet, pSrcData, DestOffsetIn32BitValues); }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT RootParameterIndex, UINT Num32BitValuesToSet, const void* pSrcData, UINT DestOffsetIn32BitValues) override { setConstants(false, RootParameterIndex, Num32BitValuesToSet, pSrcData, DestOffsetIn32BitValues); }
    // Root views pass a bare GPU address with no descriptor and so no size or format; the Kind is
    // what separates the three sorts once they share setRootView.
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT RootParameterIndex, D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override { setRootView(true, RootParameterIndex, RootArgument::Kind::ConstantBufferView, BufferLocation); }
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT RootParameterIndex, D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override { setRootView(false, RootParameterIndex, RootArgument::Kind::ConstantBufferView, BufferLocation); }
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT RootParameterIndex, D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override { setRootView(true, RootParameterIndex, RootArgument::Kind::ShaderResourceView, BufferLocation); }
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT RootParameterIndex, D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override { setRootView(false, RootParameterIndex, RootArgument::Kind::ShaderResourceView, BufferLocation); }
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT RootParameterIndex, D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override { setRootView(true, RootParameterIndex, RootArgument::Kind::UnorderedAccessView, BufferLocation); }
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT RootParameterIndex, D3D12_GPU_VIRTUAL_ADDRESS BufferLocation) override { setRootView(false, RootParameterIndex, RootArgument::Kind::UnorderedAccessView, BufferLocation); }
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* pView) override;
    // Covers slots StartSlot to StartSlot + NumViews - 1: a start of 2 with 3 views sets slots 2,
    // 3 and 4, and D3D12 leaves the others as they were.
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumViews, const D3D12_VERTEX_BUFFER_VIEW* pViews) override;
    void STDMETHODCALLTYPE SOSetTargets(UINT, UINT, const D3D12_STREAM_OUTPUT_BUFFER_VIEW*) override { notImplemented("SOSetTargets"); }
    // With RTsSingleHandleToDescriptorRange true, only the first handle is read and the rest
    // follow it in the heap, spaced by kDescriptorIncrement: the third target is at the first
    // handle + 64. When false, the array holds one handle per target. A null
    // pDepthStencilDescriptor binds no depth stencil.
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumRenderTargetDescriptors, const D3D12_CPU_DESCRIPTOR_HANDLE* pRenderTargetDescriptors, BOOL RTsSingleHandleToDescriptorRange, const D3D12_CPU_DESCRIPTOR_HANDLE* pDepthStencilDescriptor) override;
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE DepthStencilView, D3D12_CLEAR_FLAGS ClearFlags, FLOAT Depth, UINT8 Stencil, UINT NumRects, const D3D12_RECT* pRects) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE RenderTargetView, const FLOAT ColorRGBA[4], UINT NumRects, const D3D12_RECT* pRects) override;
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE, ID3D12Resource*, const UINT[4], UINT, const D3D12_RECT*) override { notImplemented("ClearUnorderedAccessViewUint"); }
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE, D3D12_CPU_DESCRIPTOR_HANDLE, ID3D12Resource*, const FLOAT[4], UINT, const D3D12_RECT*) override { notImplemented("ClearUnorderedAccessViewFloat"); }
    // Discarding leaves contents undefined in D3D12, so keeping the old contents is a valid result
    // and nothing needs recording.
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource*, const D3D12_DISCARD_REGION*) override {}
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override { notImplemented("BeginQuery"); }
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT) override { notImplemented("EndQuery"); }
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap*, D3D12_QUERY_TYPE, UINT, UINT, ID3D12Resource*, UINT64) override { notImplemented("ResolveQueryData"); }
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource*, UINT64, D3D12_PREDICATION_OP) override { notImplemented("SetPredication"); }
    // Markers and events only annotate a capture for tools; they change no GPU result.
    void STDMETHODCALLTYPE SetMarker(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT, const void*, UINT) override {}
    void STDMETHODCALLTYPE EndEvent(void) override {}
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature*, UINT, ID3D12Resource*, UINT64, ID3D12Resource*, UINT64) override { notImplemented("ExecuteIndirect"); }

    bool isClosed() const { return !open_; }
    // What a queue runs: the commands as recorded, and the allocator they were recorded into.
    std::vector<Command> commands() const;
    // The downcast holds only if every allocator stored here is this implementation's
    // CommandAllocator, including one that arrives through Reset as an interface pointer. The
    // returned pointer carries no reference of its own.
    CommandAllocator* allocator() const { return allocator_.get() ? static_cast<CommandAllocator*>(allocator_.get()) : nullptr; }

private:
    // The command runs after the recording call has returned, so it must own what it captures:
    // copies of caller arrays such as viewports or rectangles, and references to the objects it
    // uses.
    void record(Command command);
    void notImplemented(const char* call);
    void setRootSignature(bool compute, ID3D12RootSignature* signature);
    void setTable(bool compute, UINT index, D3D12_GPU_DESCRIPTOR_HANDLE handle);
    void setConstants(bool compute, UINT index, UINT count, const void* data, UINT offset);
    void setRootView(bool compute, UINT index, RootArgument::Kind kind, D3D12_GPU_VIRTUAL_ADDRESS address);
    void draw(DrawRecord12 record);
    // Shared path for view clears: type tells render target from depth stencil handles, and fill
    // does the format-specific writing for one subresource and rectangle. The view's format is
    // passed separately because it can differ from the resource's, as with a typeless resource.
    void clearView(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call,
                   std::function<void(Device&, Resource&, DXGI_FORMAT viewFormat, UINT subresource, UINT x0, UINT y0, UINT x1, UINT y1)> fill,
                   UINT numRects, const D3D12_RECT* rects);

    D3D12_COMMAND_LIST_TYPE type_;
    RefPtr<ID3D12CommandAllocator> allocator_;
    // Starts true because D3D12 creates command lists in the recording state; one must be closed
    // before it can be executed.
    bool open_ = true;
    // Vector order is execution order. std::function requires copyable captures, so a command
    // cannot hold a move-only object such as a unique_ptr.
    std::vector<Command> commands_;
};

} // namespace d3dref::d3d12

#pragma once
// The Direct3D 12 reference device: creation of every object, descriptor writes and copies,
// copyable footprints and feature answers; and the device-wide records behind the inspection
// interface: live objects, GPU addresses, descriptor heaps by handle, the debug log, executed
// draws and barriers, and the queue work that deferred completion holds back.

#include "descriptor_heap.h"
#include "resource.h"

#include <d3dref/reference_device12.h>
#include <d3dref/system.h>

#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <mutex>

namespace d3dref::d3d12 {

class Device final : public ID3D12Device, public ID3D12DebugDevice, public ID3D12ReferenceInspection {
public:
    Device(IDXGIAdapter1* adapter, const AdapterDesc& setup, D3D_FEATURE_LEVEL level);

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

    // ID3D12Object
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR) override { return S_OK; }

    // ID3D12Device
    UINT STDMETHODCALLTYPE GetNodeCount(void) override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* pDesc, REFIID riid, void** ppCommandQueue) override;
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** ppCommandAllocator) override;
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* pDesc, REFIID riid, void** ppPipelineState) override;
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* pDesc, REFIID riid, void** ppPipelineState) override;
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* pCommandAllocator, ID3D12PipelineState* pInitialState, REFIID riid, void** ppCommandList) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE Feature, void* pFeatureSupportData, UINT FeatureSupportDataSize) override;
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* pDescriptorHeapDesc, REFIID riid, void** ppvHeap) override;
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapType) override;
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* pBlobWithRootSignature, SIZE_T blobLengthInBytes, REFIID riid, void** ppvRootSignature) override;
    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* pResource, const D3D12_SHADER_RESOURCE_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* pResource, ID3D12Resource* pCounterResource, const D3D12_UNORDERED_ACCESS_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* pResource, const D3D12_RENDER_TARGET_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* pResource, const D3D12_DEPTH_STENCIL_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) override;
    void STDMETHODCALLTYPE CopyDescriptors(UINT NumDestDescriptorRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* pDestDescriptorRangeStarts, const UINT* pDestDescriptorRangeSizes, UINT NumSrcDescriptorRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* pSrcDescriptorRangeStarts, const UINT* pSrcDescriptorRangeSizes, D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapsType) override;
    void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT NumDescriptors, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptorRangeStart, D3D12_CPU_DESCRIPTOR_HANDLE SrcDescriptorRangeStart, D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapsType) override;
    D3D12_RESOURCE_ALLOCATION_INFO STDMETHODCALLTYPE GetResourceAllocationInfo(UINT visibleMask, UINT numResourceDescs, const D3D12_RESOURCE_DESC* pResourceDescs) override;
    D3D12_HEAP_PROPERTIES STDMETHODCALLTYPE GetCustomHeapProperties(UINT nodeMask, D3D12_HEAP_TYPE heapType) override;
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* pHeapProperties, D3D12_HEAP_FLAGS HeapFlags, const D3D12_RESOURCE_DESC* pDesc, D3D12_RESOURCE_STATES InitialResourceState, const D3D12_CLEAR_VALUE* pOptimizedClearValue, REFIID riidResource, void** ppvResource) override;
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC*, REFIID, void** ppvHeap) override { return notImplemented(ppvHeap); }
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap*, UINT64, const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*, REFIID, void** ppvResource) override { return notImplemented(ppvResource); }
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC*, D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE*, REFIID, void** ppvResource) override { return notImplemented(ppvResource); }
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild*, const SECURITY_ATTRIBUTES*, DWORD, LPCWSTR, HANDLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE, REFIID, void** ppvObj) override { return notImplemented(ppvObj); }
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(LPCWSTR, DWORD, HANDLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MakeResident(UINT, ID3D12Pageable* const*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Evict(UINT, ID3D12Pageable* const*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 InitialValue, D3D12_FENCE_FLAGS Flags, REFIID riid, void** ppFence) override;
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason(void) override { return S_OK; }
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* pResourceDesc, UINT FirstSubresource, UINT NumSubresources, UINT64 BaseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* pLayouts, UINT* pNumRows, UINT64* pRowSizeInBytes, UINT64* pTotalBytes) override;
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC*, REFIID, void** ppvHeap) override { return notImplemented(ppvHeap); }
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC*, ID3D12RootSignature*, REFIID, void** ppvCommandSignature) override { return notImplemented(ppvCommandSignature); }
    void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource*, UINT*, D3D12_PACKED_MIP_INFO*, D3D12_TILE_SHAPE*, UINT*, UINT, D3D12_SUBRESOURCE_TILING*) override { report("GetResourceTiling is not implemented"); }
    LUID STDMETHODCALLTYPE GetAdapterLuid(void) override { return setup_.desc.AdapterLuid; }

    // ID3D12DebugDevice: the report logs a summary by kind, and with D3D12_RLDO_DETAIL one line
    // per live object with its id and name.
    HRESULT STDMETHODCALLTYPE SetFeatureMask(D3D12_DEBUG_FEATURE) override { return S_OK; }
    D3D12_DEBUG_FEATURE STDMETHODCALLTYPE GetFeatureMask(void) override { return D3D12_DEBUG_FEATURE_NONE; }
    HRESULT STDMETHODCALLTYPE ReportLiveDeviceObjects(D3D12_RLDO_FLAGS Flags) override;

    // ID3D12ReferenceInspection
    std::vector<DrawRecord12> STDMETHODCALLTYPE Draws() override;
    std::vector<BarrierRecord> STDMETHODCALLTYPE Barriers() override;
    void STDMETHODCALLTYPE ClearRecords() override;
    std::vector<std::string> STDMETHODCALLTYPE DebugLog() override;
    void STDMETHODCALLTYPE ClearDebugLog() override;
    UINT STDMETHODCALLTYPE LiveObjectCount() override;
    std::map<std::string, UINT> STDMETHODCALLTYPE LiveObjectsByKind() override;
    std::vector<BYTE> STDMETHODCALLTYPE ResourceBytes(ID3D12Resource* pResource, UINT Subresource) override;
    D3D12_RESOURCE_STATES STDMETHODCALLTYPE TrackedState(ID3D12Resource* pResource, UINT Subresource) override;
    UINT64 STDMETHODCALLTYPE ObjectId(ID3D12Object* pObject) override;
    DescriptorRecord STDMETHODCALLTYPE CpuDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE Handle, D3D12_DESCRIPTOR_HEAP_TYPE Type) override;
    void STDMETHODCALLTYPE SetDeferredCompletion(BOOL Deferred) override;
    void STDMETHODCALLTYPE CompletePendingWork(UINT Count) override;
    UINT STDMETHODCALLTYPE PendingWorkCount() override;

    // For the objects of this device. Every call below takes the device's lock itself.
    std::recursive_mutex& mutex() const { return mutex_; }
    UINT64 registerObject(ObjectBase& object);
    void unregisterObject(ObjectBase& object);
    // One debug log entry, also logged as one line.
    void report(const std::string& text);
    // A device object by id, or null when it is gone or of another kind.
    template <class T>
    T* objectById(UINT64 id) {
        std::lock_guard lock(mutex_);
        const auto found = live_.find(id);
        return found == live_.end() ? nullptr : dynamic_cast<T*>(found->second);
    }
    // The buffer a GPU virtual address falls in, with the offset into it; null when none.
    Resource* resourceAt(D3D12_GPU_VIRTUAL_ADDRESS address, UINT64& offset);
    void forgetAddress(D3D12_GPU_VIRTUAL_ADDRESS address);
    void forgetHeap(UINT64 cpuBase, UINT64 gpuBase);
    // The slot a CPU handle names in a heap of `type`; null (and an entry naming `call`) when the
    // handle is in no heap, in one of another type or past the heap's end.
    DescriptorRecord* cpuSlot(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call);
    // The same for a GPU handle in a shader-visible heap, index by index from `handle`.
    DescriptorHeap* gpuHeap(D3D12_GPU_DESCRIPTOR_HANDLE handle, UINT& index);

    // Queue work: runs now, or in deferred mode when completed.
    void submit(std::function<void()> work);
    // Completes pending work until the fence reaches the value or nothing is pending.
    void completeUntil(UINT64 fenceId, UINT64 value);
    void recordDraw(DrawRecord12 record);
    void recordBarrier(const BarrierRecord& record);

private:
    ~Device();
    HRESULT notImplemented(void** out) {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    DescriptorRecord* findCpuSlot(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, std::string& problem);
    void writeDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call,
                         DescriptorRecord record);
    bool completeOne();

    std::atomic<ULONG> refs_{1};
    RefPtr<IDXGIAdapter1> adapter_;
    AdapterDesc setup_;
    D3D_FEATURE_LEVEL level_;

    mutable std::recursive_mutex mutex_;
    UINT64 nextId_ = 1;
    std::map<UINT64, ObjectBase*> live_;
    D3D12_GPU_VIRTUAL_ADDRESS nextAddress_ = UINT64{1} << 32;
    std::map<D3D12_GPU_VIRTUAL_ADDRESS, Resource*> buffers_;
    UINT64 nextHeap_ = 1;
    std::map<UINT64, DescriptorHeap*> cpuHeaps_, gpuHeaps_;
    std::vector<std::string> log_;
    std::vector<DrawRecord12> draws_;
    std::vector<BarrierRecord> barriers_;
    bool deferred_ = false;
    std::deque<std::function<void()>> pending_;
    // Expires with the device: what event hooks check before they reach it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

public:
    std::weak_ptr<int> aliveToken() const { return alive_; }
};

} // namespace d3dref::d3d12

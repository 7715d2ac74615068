/*
 * Implements a D3D12 device that checks creation calls, keeps descriptors as plain records and
 * lets a test inspect the result. New objects go through one helper that trades the creation
 * reference for the caller's, while the device's tables find live objects, buffers and heaps by
 * id, address or handle without owning them. View creation builds a record and writes it to the
 * slot its CPU handle names; bad input is reported to a debug log. Submitted work runs at once or
 * waits in a queue. One mutex guards this shared state and must be recursive, because methods that
 * hold it call others that lock it again.
 */
#include "device.h"

#include "command_list.h"
#include "pipeline.h"
#include "queue.h"
#include "system.h"

#include <hexrt/log.h>

#include <algorithm>
#include <cstring>

namespace d3dref::d3d12 {
namespace {

// Rounds up to a multiple of alignment, which need not be a power of two but must not be zero.
// With 65536, a value of 65537 gives 131072, while 65536 and 0 stay as they are.
UINT64 alignUp(UINT64 value, UINT64 alignment) { return (value + alignment - 1) / alignment * alignment; }

// Last step of the creation methods: QueryInterface takes the caller's reference and the local
// pointer then drops the one the object was created with. If the interface is refused, that drop
// destroys the new object, so a failed creation leaves nothing behind.
template <class T>
HRESULT hand(T* object, REFIID riid, void** out) {
    auto held = RefPtr<T>::adopt(object);
    // A null out pointer is a request to check the arguments only. The object is still built, then
    // released on return, and the caller gets S_FALSE instead of S_OK.
    if (!out) return S_FALSE;
    return held->QueryInterface(riid, out);
}

// Picks the view dimension that covers the whole resource. 2D textures take the default branch,
// where multisampling is tested before the array size: six slices with one sample give
// TEXTURE2DARRAY, six slices with four samples give TEXTURE2DMSARRAY.
D3D12_SRV_DIMENSION srvDimensionOf(const D3D12_RESOURCE_DESC& desc) {
    switch (desc.Dimension) {
    case D3D12_RESOURCE_DIMENSION_BUFFER: return D3D12_SRV_DIMENSION_BUFFER;
    case D3D12_RESOURCE_DIMENSION_TEXTURE1D: return desc.DepthOrArraySize > 1 ? D3D12_SRV_DIMENSION_TEXTURE1DARRAY : D3D12_SRV_DIMENSION_TEXTURE1D;
    case D3D12_RESOURCE_DIMENSION_TEXTURE3D: return D3D12_SRV_DIMENSION_TEXTURE3D;
    default:
        if (desc.SampleDesc.Count > 1) return desc.DepthOrArraySize > 1 ? D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D12_SRV_DIMENSION_TEXTURE2DMS;
        return desc.DepthOrArraySize > 1 ? D3D12_SRV_DIMENSION_TEXTURE2DARRAY : D3D12_SRV_DIMENSION_TEXTURE2D;
    }
}

// The description a view made without one takes: the whole resource in its own format.
D3D12_SHADER_RESOURCE_VIEW_DESC defaultSrv(const D3D12_RESOURCE_DESC& desc) {
    // Zeroing the description matters: the fields not set below, such as the most detailed mip and
    // the first array slice, must be 0 for the view to start at the beginning of the resource.
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = desc.Format;
    view.ViewDimension = srvDimensionOf(desc);
    // The mapping has to be set explicitly, as a zeroed one would route the first component to all
    // four outputs.
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    switch (view.ViewDimension) {
    case D3D12_SRV_DIMENSION_TEXTURE1D: view.Texture1D.MipLevels = desc.MipLevels; break;
    case D3D12_SRV_DIMENSION_TEXTURE1DARRAY: view.Texture1DArray = {0, desc.MipLevels, 0, desc.DepthOrArraySize, 0}; break;
    case D3D12_SRV_DIMENSION_TEXTURE2D: view.Texture2D.MipLevels = desc.MipLevels; break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY: view.Texture2DArray = {0, desc.MipLevels, 0, desc.DepthOrArraySize, 0, 0}; break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY: view.Texture2DMSArray = {0, desc.DepthOrArraySize}; break;
    case D3D12_SRV_DIMENSION_TEXTURE3D: view.Texture3D.MipLevels = desc.MipLevels; break;
    // A single multisampled texture lands here because its part of the union has no range to fill
    // in.
    default: break;
    }
    return view;
}

// Stands in for a missing description: mip 0, and all slices if the 2D texture is an array. Depth
// slices of a 3D texture share the DepthOrArraySize field, hence the extra test of the dimension.
D3D12_RENDER_TARGET_VIEW_DESC defaultRtv(const D3D12_RESOURCE_DESC& desc) {
    D3D12_RENDER_TARGET_VIEW_DESC view{};
    view.Format = desc.Format;
    if (desc.DepthOrArraySize > 1 && desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE2D) {
        view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
        view.Texture2DArray = {0, 0, desc.DepthOrArraySize, 0};
    } else {
        view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    }
    return view;
}

// Same rule as for render targets: mip 0 and the full array. No test of the dimension is made, so
// any DepthOrArraySize above 1 is read as a slice count.
D3D12_DEPTH_STENCIL_VIEW_DESC defaultDsv(const D3D12_RESOURCE_DESC& desc) {
    D3D12_DEPTH_STENCIL_VIEW_DESC view{};
    view.Format = desc.Format;
    if (desc.DepthOrArraySize > 1) {
        view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        view.Texture2DArray = {0, 0, desc.DepthOrArraySize};
    } else {
        view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    }
    return view;
}

// Relies on the four heap types being consecutive enum values, from CBV_SRV_UAV through SAMPLER
// and RTV to DSV. Values cast from outside that range are rejected.
bool isHeapType(D3D12_DESCRIPTOR_HEAP_TYPE type) {
    return type >= D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV && type <= D3D12_DESCRIPTOR_HEAP_TYPE_DSV;
}

} // namespace

Device::Device(IDXGIAdapter1* adapter, const AdapterDesc& setup, D3D_FEATURE_LEVEL level)
    : adapter_(adapter), setup_(setup), level_(level) {}

Device::~Device() = default;

HRESULT Device::QueryInterface(REFIID riid, void** ppObject) {
    if (!ppObject) return E_POINTER;
    *ppObject = nullptr;
    // The casts are needed because each interface base can sit at a different address within the
    // object. IUnknown goes through ID3D12Device every time, which gives the device the single
    // identity pointer that COM requires.
    if (isOneOf<IUnknown, ID3D12Object, ID3D12Device>(riid))
        *ppObject = static_cast<ID3D12Device*>(this);
    else if (riid == __uuidof(ID3D12DebugDevice))
        *ppObject = static_cast<ID3D12DebugDevice*>(this);
    else if (riid == __uuidof(ID3D12ReferenceInspection))
        *ppObject = static_cast<ID3D12ReferenceInspection*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG Device::Release() {
    // The count is kept in a local because the member must not be read once the object has deleted
    // itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

// ---- Objects and records ----------------------------------------------------------------------

UINT64 Device::registerObject(ObjectBase& object) {
    std::lock_guard lock(mutex_);
    const UINT64 id = nextId_++;
    live_[id] = &object;
    return id;
}

void Device::unregisterObject(ObjectBase& object) {
    std::lock_guard lock(mutex_);
    live_.erase(object.id());
}

// Sends the text to the process log and also keeps it, without the prefix, for DebugLog. Calls
// that return void, such as view creation, have no other way to tell the caller about an error.
void Device::report(const std::string& text) {
    hexrt::log::Logger::log(hexrt::log::Error, "D3D12 reference: " + text);
    std::lock_guard lock(mutex_);
    log_.push_back(text);
}

// Finds the buffer that contains an address, and the distance from its start. The offset is
// written only on success; null means that no live buffer covers the address.
Resource* Device::resourceAt(D3D12_GPU_VIRTUAL_ADDRESS address, UINT64& offset) {
    std::lock_guard lock(mutex_);
    // upper_bound gives the first buffer that starts after the address, so the one before it is
    // the only candidate. With buffers at 0x10000 and 0x20000, address 0x10040 finds the second,
    // steps back to the first and yields offset 0x40.
    auto found = buffers_.upper_bound(address);
    if (found == buffers_.begin()) return nullptr;
    --found;
    Resource* buffer = found->second;
    // The real width is compared, not the aligned size that was reserved, so an address in the
    // padding after a buffer belongs to no buffer.
    if (address - found->first >= buffer->desc().Width) return nullptr;
    offset = address - found->first;
    return buffer;
}

void Device::forgetAddress(D3D12_GPU_VIRTUAL_ADDRESS address) {
    std::lock_guard lock(mutex_);
    buffers_.erase(address);
}

// A gpuBase of 0 marks a heap that is not shader visible; such a heap was never entered in the GPU
// table.
void Device::forgetHeap(UINT64 cpuBase, UINT64 gpuBase) {
    std::lock_guard lock(mutex_);
    cpuHeaps_.erase(cpuBase);
    if (gpuBase) gpuHeaps_.erase(gpuBase);
}

// Turns a CPU handle into the record it names, or returns null and puts the reason in problem
// without logging it. The pointer leads into the heap's own storage and the lock taken here ends
// on return, so callers that read or write through it hold the mutex themselves.
DescriptorRecord* Device::findCpuSlot(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, std::string& problem) {
    std::lock_guard lock(mutex_);
    auto found = cpuHeaps_.upper_bound(handle.ptr);
    // If the handle lies below every heap, the iterator stays on the first one and the handle.ptr
    // < found->first test rejects it. With no heaps at all it stays at end(), which has to be
    // tested before it is dereferenced.
    if (found != cpuHeaps_.begin()) --found;
    if (found == cpuHeaps_.end() || handle.ptr < found->first || handle.ptr - found->first >= kHeapSpacing) {
        problem = "the descriptor handle is in no descriptor heap";
        return nullptr;
    }
    DescriptorHeap& heap = *found->second;
    const UINT64 offset = handle.ptr - found->first;
    const UINT64 index = offset / kDescriptorIncrement;
    if (offset % kDescriptorIncrement != 0 || index >= heap.desc().NumDescriptors) {
        problem = "descriptor index " + std::to_string(index) + " is past the end of a heap of " + std::to_string(heap.desc().NumDescriptors);
        return nullptr;
    }
    // The heap type is part of the lookup, so a render target view, for example, cannot be written
    // into a sampler heap even when the handle is otherwise valid.
    if (heap.desc().Type != type) {
        problem = "the descriptor handle is in a heap of another type";
        return nullptr;
    }
    return &heap.slot(static_cast<UINT>(index));
}

// The reporting form of findCpuSlot: call names the API method at the front of the logged message.
DescriptorRecord* Device::cpuSlot(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call) {
    std::string problem;
    DescriptorRecord* slot = findCpuSlot(handle, type, problem);
    if (!slot) report(std::string(call) + ": " + problem);
    return slot;
}

// Returns a copy made under the lock, so it stays valid after the heap changes or goes away. A bad
// handle gives a default record and logs nothing, because the inspection itself should not add to
// the debug log.
DescriptorRecord Device::CpuDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE Handle, D3D12_DESCRIPTOR_HEAP_TYPE Type) {
    std::lock_guard lock(mutex_);
    std::string problem;
    const DescriptorRecord* slot = findCpuSlot(Handle, Type, problem);
    return slot ? *slot : DescriptorRecord{};
}

// Looks up the shader-visible heap of a GPU handle and the index within it. The index is checked
// only against the heap's handle range and the increment, not against the number of descriptors,
// so it can exceed the heap's size.
DescriptorHeap* Device::gpuHeap(D3D12_GPU_DESCRIPTOR_HANDLE handle, UINT& index) {
    std::lock_guard lock(mutex_);
    auto found = gpuHeaps_.upper_bound(handle.ptr);
    if (found == gpuHeaps_.begin()) return nullptr;
    --found;
    if (handle.ptr - found->first >= kHeapSpacing || (handle.ptr - found->first) % kDescriptorIncrement != 0) return nullptr;
    index = static_cast<UINT>((handle.ptr - found->first) / kDescriptorIncrement);
    return found->second;
}

// Either runs the work before returning or appends it to the queue, depending on the deferred
// mode. In both modes the work runs with the mutex held, so it may call back into the device on
// the same thread while other threads wait.
void Device::submit(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (deferred_)
        pending_.push_back(std::move(work));
    else
        work();
}

bool Device::completeOne() {
    std::lock_guard lock(mutex_);
    if (pending_.empty()) return false;
    // The work is taken off the queue before it runs. Work that itself completes pending work
    // would otherwise find its own entry at the front again.
    auto work = std::move(pending_.front());
    pending_.pop_front();
    work();
    return true;
}

// Runs queued work, oldest first, until the fence reaches the value. It returns without reaching
// it if the queue runs dry, which also keeps the loop from spinning forever.
void Device::completeUntil(UINT64 fenceId, UINT64 value) {
    std::lock_guard lock(mutex_);
    for (;;) {
        // The fence is looked up by id in every round because the work just run may have released
        // it. A held pointer could dangle, while a stale id simply finds nothing.
        const Fence* fence = objectById<Fence>(fenceId);
        if (!fence || fence->value() >= value) return;
        if (!completeOne()) return;
    }
}

void Device::recordDraw(DrawRecord12 record) {
    std::lock_guard lock(mutex_);
    draws_.push_back(std::move(record));
}

void Device::recordBarrier(const BarrierRecord& record) {
    std::lock_guard lock(mutex_);
    barriers_.push_back(record);
}

// ---- Creation ---------------------------------------------------------------------------------

HRESULT Device::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* pDesc, REFIID riid, void** ppCommandQueue) {
    if (ppCommandQueue) *ppCommandQueue = nullptr;
    if (!pDesc || pDesc->Type != D3D12_COMMAND_LIST_TYPE_DIRECT) return E_INVALIDARG;
    return hand(new CommandQueue(*this, *pDesc), riid, ppCommandQueue);
}

HRESULT Device::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** ppCommandAllocator) {
    if (ppCommandAllocator) *ppCommandAllocator = nullptr;
    if (type != D3D12_COMMAND_LIST_TYPE_DIRECT) return E_INVALIDARG;
    return hand(new CommandAllocator(*this, type), riid, ppCommandAllocator);
}

HRESULT Device::CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* pCommandAllocator,
                                  ID3D12PipelineState* pInitialState, REFIID riid, void** ppCommandList) {
    if (ppCommandList) *ppCommandList = nullptr;
    auto* allocator = implOf<CommandAllocator>(pCommandAllocator);
    // A node mask of 0 or 1 means the single GPU node; a higher mask names a node this device does
    // not have. The list type must also match the type its allocator was made for.
    if (nodeMask > 1 || type != D3D12_COMMAND_LIST_TYPE_DIRECT || !allocator || allocator->type() != type) return E_INVALIDARG;
    // The initial pipeline state is optional, but one that is given must resolve to this
    // implementation's own class.
    if (pInitialState && !implOf<PipelineState>(pInitialState)) return E_INVALIDARG;
    return hand(new CommandList(*this, type, allocator, pInitialState), riid, ppCommandList);
}

HRESULT Device::CreateFence(UINT64 InitialValue, D3D12_FENCE_FLAGS Flags, REFIID riid, void** ppFence) {
    if (ppFence) *ppFence = nullptr;
    if (Flags != D3D12_FENCE_FLAG_NONE) return E_INVALIDARG;
    return hand(new Fence(*this, InitialValue), riid, ppFence);
}

// Reserves a range of handle values for the heap and enters it in the lookup tables. The handles
// are invented numbers, not memory addresses, and mean something only to the lookups of this
// class.
HRESULT Device::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* pDesc, REFIID riid, void** ppvHeap) {
    if (ppvHeap) *ppvHeap = nullptr;
    if (!pDesc || !isHeapType(pDesc->Type) || pDesc->NumDescriptors == 0 || pDesc->NodeMask > 1) return E_INVALIDARG;
    const bool visible = (pDesc->Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0;
    // Render target and depth-stencil heaps cannot be shader visible in D3D12, as their
    // descriptors are read when commands are recorded.
    if (visible && (pDesc->Type == D3D12_DESCRIPTOR_HEAP_TYPE_RTV || pDesc->Type == D3D12_DESCRIPTOR_HEAP_TYPE_DSV)) return E_INVALIDARG;
    // Shader-visible sampler heaps have the much smaller limit of 2048; every other heap may hold
    // up to 1000000 descriptors.
    const UINT limit = pDesc->Type == D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER && visible ? 2048u : 1000000u;
    if (pDesc->NumDescriptors > limit) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    const UINT64 serial = nextHeap_++;
    // Each heap gets its own stretch of kHeapSpacing handle values, so serial 3 starts at 3 *
    // kHeapSpacing for the CPU and at 2^48 plus the same amount for the GPU. The spacing must be
    // at least the largest heap size times kDescriptorIncrement, or the ranges of neighbouring
    // heaps would overlap.
    const UINT64 cpuBase = serial * kHeapSpacing;
    const UINT64 gpuBase = visible ? (UINT64{1} << 48) + serial * kHeapSpacing : 0;
    auto* heap = new DescriptorHeap(*this, *pDesc, cpuBase, gpuBase);
    cpuHeaps_[cpuBase] = heap;
    if (visible) gpuHeaps_[gpuBase] = heap;
    return hand(heap, riid, ppvHeap);
}

UINT Device::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) { return isHeapType(type) ? kDescriptorIncrement : 0; }

HRESULT Device::CreateRootSignature(UINT nodeMask, const void* pBlobWithRootSignature, SIZE_T blobLengthInBytes, REFIID riid,
                                    void** ppvRootSignature) {
    if (ppvRootSignature) *ppvRootSignature = nullptr;
    if (nodeMask > 1 || !pBlobWithRootSignature) return E_INVALIDARG;
    std::string error;
    // The blob is parsed into a layout up front, so a malformed one fails here with the parser's
    // message in the debug log instead of at the first draw.
    auto layout = deserializeRootSignature(pBlobWithRootSignature, blobLengthInBytes, error);
    if (!layout) {
        report("CreateRootSignature: " + error);
        return E_INVALIDARG;
    }
    return hand(new RootSignature(*this, std::move(layout)), riid, ppvRootSignature);
}

HRESULT Device::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* pDesc, REFIID riid, void** ppPipelineState) {
    if (ppPipelineState) *ppPipelineState = nullptr;
    if (!pDesc) return E_INVALIDARG;
    auto* root = implOf<RootSignature>(pDesc->pRootSignature);
    // The message is set before the copy is tried. With no usable root signature the copy is
    // skipped and its null result takes the same exit as a description that copyGraphicsPipeline
    // rejects.
    std::string error = root ? "" : "a pipeline state needs a root signature of this device";
    auto description = root ? copyGraphicsPipeline(*pDesc, root->id(), error) : nullptr;
    if (!description) {
        report("CreateGraphicsPipelineState: " + error);
        return E_INVALIDARG;
    }
    return hand(new PipelineState(*this, std::move(description)), riid, ppPipelineState);
}

// Follows the graphics path step by step, with the compute copy in place of the graphics one.
HRESULT Device::CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* pDesc, REFIID riid, void** ppPipelineState) {
    if (ppPipelineState) *ppPipelineState = nullptr;
    if (!pDesc) return E_INVALIDARG;
    auto* root = implOf<RootSignature>(pDesc->pRootSignature);
    std::string error = root ? "" : "a pipeline state needs a root signature of this device";
    auto description = root ? copyComputePipeline(*pDesc, root->id(), error) : nullptr;
    if (!description) {
        report("CreateComputePipelineState: " + error);
        return E_INVALIDARG;
    }
    return hand(new PipelineState(*this, std::move(description)), riid, ppPipelineState);
}

// Checks the description, normalises it, then creates the resource; buffers also get a GPU
// address. Of the heap properties only the type is read, and the clear value is ignored.
HRESULT Device::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* pHeapProperties, D3D12_HEAP_FLAGS HeapFlags,
                                        const D3D12_RESOURCE_DESC* pDesc, D3D12_RESOURCE_STATES InitialResourceState,
                                        const D3D12_CLEAR_VALUE*, REFIID riidResource, void** ppvResource) {
    if (ppvResource) *ppvResource = nullptr;
    if (!pHeapProperties || !pDesc) return E_INVALIDARG;
    const D3D12_HEAP_TYPE heap = pHeapProperties->Type;
    if (heap != D3D12_HEAP_TYPE_DEFAULT && heap != D3D12_HEAP_TYPE_UPLOAD && heap != D3D12_HEAP_TYPE_READBACK) return E_INVALIDARG;
    (void)HeapFlags;
    // A working copy, because the alignment and mip count may be filled in below and the caller's
    // description is const. The resource then reports the completed values.
    D3D12_RESOURCE_DESC desc = *pDesc;
    const bool buffer = desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
    if (buffer) {
        if (desc.Width == 0 || desc.Height != 1 || desc.DepthOrArraySize != 1 || desc.MipLevels != 1 ||
            desc.Format != DXGI_FORMAT_UNKNOWN || desc.SampleDesc.Count != 1 || desc.Layout != D3D12_TEXTURE_LAYOUT_ROW_MAJOR ||
            (desc.Alignment != 0 && desc.Alignment != D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT))
            return E_INVALIDARG;
        desc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    } else {
        if (heap != D3D12_HEAP_TYPE_DEFAULT) {
            report("CreateCommittedResource: a texture must be on a default heap");
            return E_INVALIDARG;
        }
        // A mip count of 0 asks for the full chain. The loop counts the bits of the largest side:
        // for 300x200, 300 >> 8 is 1 and 300 >> 9 is 0, so it stops at 9 levels. Depth counts only
        // for 3D textures, as array slices do not shrink with the mips.
        if (desc.MipLevels == 0) {
            UINT largest = static_cast<UINT>(std::max<UINT64>(desc.Width, desc.Height));
            if (desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D) largest = std::max<UINT>(largest, desc.DepthOrArraySize);
            while (largest >> desc.MipLevels) ++desc.MipLevels;
        }
        if (desc.Layout != D3D12_TEXTURE_LAYOUT_UNKNOWN || subresourceShapes(desc).empty()) return E_INVALIDARG;
    }
    // Upload and read-back heaps dictate one starting state. For a default heap the required state
    // is whatever was asked for, so the comparison below cannot fail.
    const D3D12_RESOURCE_STATES required = heap == D3D12_HEAP_TYPE_UPLOAD     ? D3D12_RESOURCE_STATE_GENERIC_READ
                                           : heap == D3D12_HEAP_TYPE_READBACK ? D3D12_RESOURCE_STATE_COPY_DEST
                                                                              : InitialResourceState;
    if (InitialResourceState != required) {
        report("CreateCommittedResource: a resource on an upload heap starts in GENERIC_READ, on a read-back heap in COPY_DEST");
        return E_INVALIDARG;
    }
    // The injected fault is taken only after all the checks, so an invalid call does not use it
    // up. It also comes before an address is assigned, so a failed call consumes no address space.
    if (const HRESULT fault = takeFault(Call::CreateCommittedResource); FAILED(fault)) return fault;

    std::lock_guard lock(mutex_);
    D3D12_GPU_VIRTUAL_ADDRESS address = 0;
    if (buffer) {
        address = nextAddress_;
        // Addresses only move forward, in 64 KiB steps: a buffer of 100000 bytes takes 131072. An
        // address kept after its buffer is gone therefore does not fall into a newer buffer.
        // Textures keep address 0.
        nextAddress_ += alignUp(desc.Width, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT);
    }
    auto* resource = new Resource(*this, desc, heap, InitialResourceState, address);
    if (buffer) buffers_[address] = resource;
    return hand(resource, riidResource, ppvResource);
}

// Adds up the linear copy size of each resource, rounded up to 64 KiB, so a buffer of 70000 bytes
// counts as 131072. A null array gives size 0.
D3D12_RESOURCE_ALLOCATION_INFO Device::GetResourceAllocationInfo(UINT, UINT numResourceDescs, const D3D12_RESOURCE_DESC* pResourceDescs) {
    D3D12_RESOURCE_ALLOCATION_INFO info{0, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT};
    for (UINT i = 0; pResourceDescs && i < numResourceDescs; ++i) {
        UINT64 total = 0;
        GetCopyableFootprints(&pResourceDescs[i], 0, subresourceShapes(pResourceDescs[i]).size(), 0, nullptr, nullptr, nullptr, &total);
        // One invalid description spoils the whole answer, which is returned as a size of
        // UINT64_MAX. A description without any subresources also ends here, because the footprint
        // call treats an empty shape list as invalid.
        if (total == UINT64_MAX) return {UINT64_MAX, 0};
        info.SizeInBytes += alignUp(total, D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT);
    }
    return info;
}

// Only the CPU page property depends on the heap type: default heaps are closed to the CPU, all
// others are write-back. The pool is L0 in either case.
D3D12_HEAP_PROPERTIES Device::GetCustomHeapProperties(UINT, D3D12_HEAP_TYPE heapType) {
    D3D12_HEAP_PROPERTIES properties{};
    properties.Type = D3D12_HEAP_TYPE_CUSTOM;
    properties.CPUPageProperty = heapType == D3D12_HEAP_TYPE_DEFAULT ? D3D12_CPU_PAGE_PROPERTY_NOT_AVAILABLE : D3D12_CPU_PAGE_PROPERTY_WRITE_BACK;
    properties.MemoryPoolPreference = D3D12_MEMORY_POOL_L0;
    properties.CreationNodeMask = properties.VisibleNodeMask = 1;
    return properties;
}

// Lays subresources out one after another in linear memory, as buffer-to-texture copies expect.
// Each output array is optional, and an invalid request fills those present with all-ones values,
// since the method cannot return an error.
void Device::GetCopyableFootprints(const D3D12_RESOURCE_DESC* pResourceDesc, UINT FirstSubresource, UINT NumSubresources, UINT64 BaseOffset,
                                   D3D12_PLACED_SUBRESOURCE_FOOTPRINT* pLayouts, UINT* pNumRows, UINT64* pRowSizeInBytes,
                                   UINT64* pTotalBytes) {
    const std::vector<SubresourceShape> shapes = pResourceDesc ? subresourceShapes(*pResourceDesc) : std::vector<SubresourceShape>{};
    // The count is compared with what remains after FirstSubresource instead of forming a sum,
    // which could wrap: 2 + UINT_MAX would become 1 and pass. The test before it keeps the
    // subtraction from going below zero.
    const bool valid = !shapes.empty() && FirstSubresource <= shapes.size() && NumSubresources <= shapes.size() - FirstSubresource;
    if (!valid) {
        for (UINT i = 0; i < NumSubresources; ++i) {
            if (pLayouts) pLayouts[i] = D3D12_PLACED_SUBRESOURCE_FOOTPRINT{UINT64_MAX, {DXGI_FORMAT_UNKNOWN, UINT_MAX, UINT_MAX, UINT_MAX, UINT_MAX}};
            if (pNumRows) pNumRows[i] = UINT_MAX;
            if (pRowSizeInBytes) pRowSizeInBytes[i] = UINT64_MAX;
        }
        if (pTotalBytes) *pTotalBytes = UINT64_MAX;
        return;
    }
    const bool buffer = pResourceDesc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER;
    const FormatInfo* format = buffer ? nullptr : formatInfo(pResourceDesc->Format);
    UINT64 offset = BaseOffset, first = 0, end = 0;
    for (UINT i = 0; i < NumSubresources; ++i) {
        const SubresourceShape& s = shapes[FirstSubresource + i];
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
        if (buffer) {
            layout.Offset = offset;
            layout.Footprint = {DXGI_FORMAT_UNKNOWN, s.rowBytes, 1, 1, static_cast<UINT>(alignUp(s.rowBytes, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT))};
        } else {
            // Texture data must start on a multiple of 512, so padding can appear between
            // subresources. Buffers keep the running offset as it is.
            offset = alignUp(offset, D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT);
            layout.Offset = offset;
            const UINT block = format->blockSize;
            // Footprint sizes are whole blocks: a 5x5 mip of a format with 4x4 blocks is given as
            // 8x8. For uncompressed formats, with a block size of 1, nothing changes.
            layout.Footprint = {pResourceDesc->Format, static_cast<UINT>(alignUp(s.width, block)), static_cast<UINT>(alignUp(s.height, block)),
                                s.depth, static_cast<UINT>(alignUp(s.rowBytes, D3D12_TEXTURE_DATA_PITCH_ALIGNMENT))};
        }
        // Every row but the last takes the full pitch. A 100x50 texture with 4 bytes per texel has
        // 400-byte rows and a pitch of 512, so it needs 512 * 49 + 400 = 25488 bytes; the next
        // subresource then starts at 25600.
        const UINT64 size = UINT64{layout.Footprint.RowPitch} * (UINT64{s.rows} * s.depth - 1) + s.rowBytes;
        if (i == 0) first = layout.Offset;
        end = layout.Offset + size;
        offset = end;
        if (pLayouts) pLayouts[i] = layout;
        if (pNumRows) pNumRows[i] = s.rows;
        if (pRowSizeInBytes) pRowSizeInBytes[i] = s.rowBytes;
    }
    // The total runs from the first aligned offset, so padding between BaseOffset and that point
    // is left out. Padding between subresources is included, and a request for none gives 0.
    if (pTotalBytes) *pTotalBytes = NumSubresources ? end - first : 0;
}

// Feature levels are worked out here; every other feature is answered from the table in the
// adapter setup. Features listed as failing are refused first, before the size of the data is
// looked at.
HRESULT Device::CheckFeatureSupport(D3D12_FEATURE Feature, void* pFeatureSupportData, UINT FeatureSupportDataSize) {
    if (!pFeatureSupportData) return E_INVALIDARG;
    if (setup_.failing12.count(Feature)) return E_FAIL;
    if (Feature == D3D12_FEATURE_FEATURE_LEVELS) {
        if (FeatureSupportDataSize != sizeof(D3D12_FEATURE_DATA_FEATURE_LEVELS)) return E_INVALIDARG;
        auto& levels = *static_cast<D3D12_FEATURE_DATA_FEATURE_LEVELS*>(pFeatureSupportData);
        if (levels.NumFeatureLevels > 0 && !levels.pFeatureLevelsRequested) return E_INVALIDARG;
        // Picks the highest requested level the adapter allows. With 11_0 and 12_0 requested and a
        // maximum of 11_1, the answer is 11_0. If nothing fits, best keeps its zero value and the
        // query is refused.
        D3D_FEATURE_LEVEL best{};
        for (UINT i = 0; i < levels.NumFeatureLevels; ++i)
            if (levels.pFeatureLevelsRequested[i] <= setup_.maxFeatureLevel) best = std::max(best, levels.pFeatureLevelsRequested[i]);
        if (best == D3D_FEATURE_LEVEL{}) return DXGI_ERROR_UNSUPPORTED;
        levels.MaxSupportedFeatureLevel = best;
        return S_OK;
    }
    // Clears the whole structure, including any fields the caller filled in as input. A feature
    // with no entry in the table thus succeeds with all zeros, which reads as unsupported for most
    // capability fields.
    std::memset(pFeatureSupportData, 0, FeatureSupportDataSize);
    const auto answer = setup_.answers12.find(Feature);
    // Copies no more than both sides hold: an answer of two UINTs for a 12-byte structure fills 8
    // bytes and leaves the last 4 zero.
    if (answer != setup_.answers12.end())
        std::memcpy(pFeatureSupportData, answer->second.data(), std::min<size_t>(FeatureSupportDataSize, answer->second.size() * sizeof(UINT)));
    return S_OK;
}

// ---- Descriptors ------------------------------------------------------------------------------

void Device::writeDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE handle, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call, DescriptorRecord record) {
    std::lock_guard lock(mutex_);
    if (DescriptorRecord* slot = cpuSlot(handle, type, call)) *slot = std::move(record);
}

// Stores a constant buffer view. A failed check returns before the write, so the slot keeps its
// previous record, and this holds for the other view methods too.
void Device::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) {
    DescriptorRecord record;
    record.type = DescriptorRecord::Type::ConstantBuffer;
    if (pDesc) {
        record.hasDesc = true;
        record.cbv = *pDesc;
        UINT64 offset = 0;
        // Address 0 makes a null view: it skips the buffer lookup and stores the description
        // without a resource id.
        if (pDesc->BufferLocation != 0) {
            Resource* buffer = resourceAt(pDesc->BufferLocation, offset);
            if (!buffer || offset + pDesc->SizeInBytes > buffer->desc().Width) {
                report("CreateConstantBufferView: the view does not lie within one buffer");
                return;
            }
            record.resource = buffer->id();
        }
        if (pDesc->SizeInBytes % 256 != 0 || pDesc->BufferLocation % 256 != 0) {
            report("CreateConstantBufferView: address and size must be multiples of 256");
            return;
        }
    }
    writeDescriptor(DestDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, "CreateConstantBufferView", std::move(record));
}

void Device::CreateShaderResourceView(ID3D12Resource* pResource, const D3D12_SHADER_RESOURCE_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) {
    auto* resource = implOf<Resource>(pResource);
    // A null view still needs a description, since there is no resource to derive the format and
    // dimension from. This check is also what makes the defaultSrv call below, which dereferences
    // the resource, possible.
    if ((pResource && (!resource || &resource->device() != this)) || (!pResource && !pDesc)) {
        report("CreateShaderResourceView: a view needs a resource of this device or, for a null view, a description");
        return;
    }
    DescriptorRecord record;
    record.type = DescriptorRecord::Type::ShaderResource;
    // Records refer to the resource by id, with 0 for none. A descriptor therefore does not keep
    // its resource alive, and one that outlives it holds an id, not a dangling pointer.
    record.resource = resource ? resource->id() : 0;
    record.hasDesc = pDesc != nullptr;
    record.srv = pDesc ? *pDesc : defaultSrv(resource->desc());
    writeDescriptor(DestDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, "CreateShaderResourceView", std::move(record));
}

void Device::CreateUnorderedAccessView(ID3D12Resource* pResource, ID3D12Resource* pCounterResource, const D3D12_UNORDERED_ACCESS_VIEW_DESC* pDesc,
                                       D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) {
    auto* resource = implOf<Resource>(pResource);
    if ((pResource && !resource) || (!pResource && !pDesc)) {
        report("CreateUnorderedAccessView: a view needs a resource of this device or, for a null view, a description");
        return;
    }
    // The usage flag is fixed when the resource is created, so a missing one cannot be made up for
    // here. Null views skip the test.
    if (resource && !(resource->desc().Flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS)) {
        report("CreateUnorderedAccessView: the resource was not created with ALLOW_UNORDERED_ACCESS");
        return;
    }
    DescriptorRecord record;
    record.type = DescriptorRecord::Type::UnorderedAccess;
    record.resource = resource ? resource->id() : 0;
    auto* counter = implOf<Resource>(pCounterResource);
    record.counterResource = counter ? counter->id() : 0;
    record.hasDesc = pDesc != nullptr;
    if (pDesc) {
        record.uav = *pDesc;
    } else {
        record.uav.Format = resource->desc().Format;
        record.uav.ViewDimension = resource->isBuffer() ? D3D12_UAV_DIMENSION_BUFFER : D3D12_UAV_DIMENSION_TEXTURE2D;
    }
    writeDescriptor(DestDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, "CreateUnorderedAccessView", std::move(record));
}

void Device::CreateRenderTargetView(ID3D12Resource* pResource, const D3D12_RENDER_TARGET_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) {
    auto* resource = implOf<Resource>(pResource);
    if ((pResource && !resource) || (!pResource && !pDesc)) {
        report("CreateRenderTargetView: a view needs a resource of this device or, for a null view, a description");
        return;
    }
    if (resource && !(resource->desc().Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)) {
        report("CreateRenderTargetView: the resource was not created with ALLOW_RENDER_TARGET");
        return;
    }
    // hasDesc records whether the caller gave a description, so a derived view can be told apart
    // from an explicit one with the same values.
    DescriptorRecord record;
    record.type = DescriptorRecord::Type::RenderTarget;
    record.resource = resource ? resource->id() : 0;
    record.hasDesc = pDesc != nullptr;
    record.rtv = pDesc ? *pDesc : defaultRtv(resource->desc());
    writeDescriptor(DestDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, "CreateRenderTargetView", std::move(record));
}

void Device::CreateDepthStencilView(ID3D12Resource* pResource, const D3D12_DEPTH_STENCIL_VIEW_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) {
    auto* resource = implOf<Resource>(pResource);
    if ((pResource && !resource) || (!pResource && !pDesc)) {
        report("CreateDepthStencilView: a view needs a resource of this device or, for a null view, a description");
        return;
    }
    if (resource && !(resource->desc().Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)) {
        report("CreateDepthStencilView: the resource was not created with ALLOW_DEPTH_STENCIL");
        return;
    }
    DescriptorRecord record;
    record.type = DescriptorRecord::Type::DepthStencil;
    record.resource = resource ? resource->id() : 0;
    record.hasDesc = pDesc != nullptr;
    record.dsv = pDesc ? *pDesc : defaultDsv(resource->desc());
    writeDescriptor(DestDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, "CreateDepthStencilView", std::move(record));
}

// Samplers have no resource and no default form, so the description is mandatory.
void Device::CreateSampler(const D3D12_SAMPLER_DESC* pDesc, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptor) {
    if (!pDesc) {
        report("CreateSampler: no description");
        return;
    }
    DescriptorRecord record;
    record.type = DescriptorRecord::Type::Sampler;
    record.hasDesc = true;
    record.sampler = *pDesc;
    writeDescriptor(DestDescriptor, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, "CreateSampler", std::move(record));
}

// Flattens the source and destination ranges into two lists and pairs them by position, so the
// ranges may be split differently: sources of 2 and 3 can fill one destination of 5. Nothing is
// written until every handle has resolved and the totals agree, so a failed call changes no
// descriptor.
void Device::CopyDescriptors(UINT NumDestDescriptorRanges, const D3D12_CPU_DESCRIPTOR_HANDLE* pDestDescriptorRangeStarts,
                             const UINT* pDestDescriptorRangeSizes, UINT NumSrcDescriptorRanges,
                             const D3D12_CPU_DESCRIPTOR_HANDLE* pSrcDescriptorRangeStarts, const UINT* pSrcDescriptorRangeSizes,
                             D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapsType) {
    std::lock_guard lock(mutex_);
    // Sources are read before anything is written, so overlapping ranges copy the old records.
    std::vector<DescriptorRecord> sources;
    for (UINT r = 0; r < NumSrcDescriptorRanges; ++r) {
        // A missing size array means one descriptor per range, as the API defines.
        const UINT size = pSrcDescriptorRangeSizes ? pSrcDescriptorRangeSizes[r] : 1;
        for (UINT i = 0; i < size; ++i) {
            const D3D12_CPU_DESCRIPTOR_HANDLE handle{pSrcDescriptorRangeStarts[r].ptr + SIZE_T{i} * kDescriptorIncrement};
            const DescriptorRecord* slot = cpuSlot(handle, DescriptorHeapsType, "CopyDescriptors (source)");
            if (!slot) return;
            sources.push_back(*slot);
        }
    }
    // These pointers stay usable only because the mutex is held from the start of the method to
    // the final loop.
    std::vector<DescriptorRecord*> destinations;
    for (UINT r = 0; r < NumDestDescriptorRanges; ++r) {
        const UINT size = pDestDescriptorRangeSizes ? pDestDescriptorRangeSizes[r] : 1;
        for (UINT i = 0; i < size; ++i) {
            const D3D12_CPU_DESCRIPTOR_HANDLE handle{pDestDescriptorRangeStarts[r].ptr + SIZE_T{i} * kDescriptorIncrement};
            DescriptorRecord* slot = cpuSlot(handle, DescriptorHeapsType, "CopyDescriptors (destination)");
            if (!slot) return;
            destinations.push_back(slot);
        }
    }
    if (sources.size() != destinations.size()) {
        report("CopyDescriptors: " + std::to_string(destinations.size()) + " destination descriptors for " +
               std::to_string(sources.size()) + " sources");
        return;
    }
    for (size_t i = 0; i < sources.size(); ++i) *destinations[i] = sources[i];
}

void Device::CopyDescriptorsSimple(UINT NumDescriptors, D3D12_CPU_DESCRIPTOR_HANDLE DestDescriptorRangeStart,
                                   D3D12_CPU_DESCRIPTOR_HANDLE SrcDescriptorRangeStart, D3D12_DESCRIPTOR_HEAP_TYPE DescriptorHeapsType) {
    CopyDescriptors(1, &DestDescriptorRangeStart, &NumDescriptors, 1, &SrcDescriptorRangeStart, &NumDescriptors, DescriptorHeapsType);
}

// ---- Inspection -------------------------------------------------------------------------------

std::vector<DrawRecord12> Device::Draws() {
    std::lock_guard lock(mutex_);
    return draws_;
}

std::vector<BarrierRecord> Device::Barriers() {
    std::lock_guard lock(mutex_);
    return barriers_;
}

// Clears draws and barriers together; the debug log has its own reset.
void Device::ClearRecords() {
    std::lock_guard lock(mutex_);
    draws_.clear();
    barriers_.clear();
}

std::vector<std::string> Device::DebugLog() {
    std::lock_guard lock(mutex_);
    return log_;
}

void Device::ClearDebugLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

UINT Device::LiveObjectCount() {
    std::lock_guard lock(mutex_);
    return static_cast<UINT>(live_.size());
}

std::map<std::string, UINT> Device::LiveObjectsByKind() {
    std::lock_guard lock(mutex_);
    std::map<std::string, UINT> counts;
    for (const auto& [id, object] : live_) ++counts[kindName(object->kind())];
    return counts;
}

// Logs a one-line summary with the total and the count for each kind, and with the DETAIL flag one
// more line per object. It goes straight to the process log, so DebugLog does not show it.
HRESULT Device::ReportLiveDeviceObjects(D3D12_RLDO_FLAGS Flags) {
    std::string summary = "live device objects: " + std::to_string(LiveObjectCount());
    for (const auto& [kind, count] : LiveObjectsByKind()) summary += ", " + kind + " " + std::to_string(count);
    hexrt::log::Logger::log(hexrt::log::Warning, "D3D12 reference: " + summary);
    if (Flags & D3D12_RLDO_DETAIL) {
        std::lock_guard lock(mutex_);
        for (const auto& [id, object] : live_) {
            const std::wstring wide = object->name();
            std::string name;
            // The logger takes narrow text, so characters outside ASCII in an object's name become
            // question marks.
            for (wchar_t c : wide) name += c < 0x80 ? static_cast<char>(c) : '?';
            hexrt::log::Logger::log(hexrt::log::Warning, std::string("D3D12 reference: live ") + kindName(object->kind()) + " #" +
                                                             std::to_string(id) + (name.empty() ? "" : " \"" + name + "\""));
        }
    }
    return S_OK;
}

// Copies the contents of one subresource. A null resource, one of another device or an index out
// of range gives an empty vector.
std::vector<BYTE> Device::ResourceBytes(ID3D12Resource* pResource, UINT Subresource) {
    std::lock_guard lock(mutex_);
    auto* resource = implOf<Resource>(pResource);
    if (!resource || &resource->device() != this || Subresource >= resource->subresourceCount()) return {};
    return resource->bytes(Subresource);
}

D3D12_RESOURCE_STATES Device::TrackedState(ID3D12Resource* pResource, UINT Subresource) {
    std::lock_guard lock(mutex_);
    auto* resource = implOf<Resource>(pResource);
    // COMMON doubles as the answer for invalid arguments, so a caller that needs to tell the two
    // apart has to check the arguments first.
    if (!resource || &resource->device() != this || Subresource >= resource->subresourceCount()) return D3D12_RESOURCE_STATE_COMMON;
    return resource->state(Subresource);
}

UINT64 Device::ObjectId(ID3D12Object* pObject) {
    // The API interface is not derived from ObjectBase, so only a dynamic_cast can cross over to
    // it. Objects of another device give 0, because ids are unique only within one device.
    auto* object = pObject ? dynamic_cast<ObjectBase*>(pObject) : nullptr;
    return object && &object->device() == this ? object->id() : 0;
}

void Device::SetDeferredCompletion(BOOL Deferred) {
    std::lock_guard lock(mutex_);
    deferred_ = Deferred != FALSE;
    // Leaving deferred mode drains the queue, so work submitted afterwards does not overtake work
    // that was still waiting.
    if (!deferred_)
        while (completeOne()) {}
}

void Device::CompletePendingWork(UINT Count) {
    std::lock_guard lock(mutex_);
    // Stops early once the queue is empty, so a Count larger than the queue simply completes
    // everything.
    for (UINT i = 0; i < Count && completeOne(); ++i) {}
}

UINT Device::PendingWorkCount() {
    std::lock_guard lock(mutex_);
    return static_cast<UINT>(pending_.size());
}

} // namespace d3dref::d3d12

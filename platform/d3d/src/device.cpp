/*
 * Carries the lifetime of the Device and its children, and answers calls that create no object:
 * feature queries, frame latency, stored messages and test inspection. A child enters the live set
 * when its ChildBase is constructed and leaves it on destruction, taking and returning one
 * internal reference on the way. When Release brings the public count to zero it clears the
 * context's bindings, then leaves deletion to releaseInternalRef, which needs both counts at zero.
 * Failed creations go through refuse, which raises into the same message queue that GetMessage
 * reads.
 */
#include "device.h"
#include "dxgi_objects.h"

#include "child.h"
#include "context.h"
#include "objects.h"
#include "resource.h"
#include "system.h"

#include <hexrt/log.h>

#include <algorithm>
#include <cstring>

namespace d3dref {

namespace {

// Indexed by the numeric value of Kind, so the order must follow that enum: a kind added there
// needs its name at the same position here.
const char* const kKindNames[] = {
    "Buffer", "Texture1D", "Texture2D", "Texture3D", "ShaderResourceView", "RenderTargetView",
    "DepthStencilView", "UnorderedAccessView", "VertexShader", "GeometryShader", "PixelShader",
    "ComputeShader", "InputLayout", "BlendState", "DepthStencilState", "RasterizerState",
    "SamplerState", "Query", "Predicate", "HullShader", "DomainShader",
};

} // namespace

const char* kindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// Registering in the initialiser list gives the child its id and takes one internal reference on
// the device, which the destructor gives back.
ChildBase::ChildBase(Device& device, Kind kind) : device_(device), id_(device.registerChild(*this)), kind_(kind) {}

ChildBase::~ChildBase() {
    // The child must leave the live set first: dropping the internal reference may delete the
    // device, and its mutex and set with it.
    device_.unregisterChild(*this);
    device_.releaseInternalRef();
}

void ChildBase::getDevice(ID3D11Device** ppDevice) const {
    if (!ppDevice) return;
    // The caller gets a public reference. This can lift the public count from zero again when only
    // children were keeping the device.
    device_.AddRef();
    *ppDevice = &device_;
}

Device::Device(IDXGIAdapter1* adapter, D3D_FEATURE_LEVEL featureLevel, UINT creationFlags)
    : adapter_(adapter), featureLevel_(featureLevel), creationFlags_(creationFlags),
      context_(std::make_unique<Context>(*this)) {
    // The device keeps its own reference on the adapter until its destructor runs.
    adapter_->AddRef();
}

HRESULT Device::CheckFeatureSupport(D3D11_FEATURE feature, void* data, UINT size) {
    // Each feature listed below accepts exactly one structure size. A feature missing from the
    // switch keeps 0 and is refused, whatever size the caller passes.
    UINT expected = 0;
    switch (feature) {
    case D3D11_FEATURE_D3D11_OPTIONS: expected = 56; break;
    case D3D11_FEATURE_D3D11_OPTIONS2: expected = 32; break;
    case D3D11_FEATURE_D3D11_OPTIONS1:
    case D3D11_FEATURE_D3D9_OPTIONS1: expected = 16; break;
    case D3D11_FEATURE_THREADING:
    case D3D11_FEATURE_SHADER_MIN_PRECISION_SUPPORT:
    case D3D11_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT: expected = 8; break;
    case D3D11_FEATURE_DOUBLES:
    case D3D11_FEATURE_D3D10_X_HARDWARE_OPTIONS:
    case D3D11_FEATURE_ARCHITECTURE_INFO:
    case D3D11_FEATURE_D3D9_OPTIONS:
    case D3D11_FEATURE_D3D9_SHADOW_SUPPORT:
    case D3D11_FEATURE_D3D9_SIMPLE_INSTANCING_SUPPORT:
    case D3D11_FEATURE_MARKER_SUPPORT:
    case D3D11_FEATURE_D3D11_OPTIONS3:
    case D3D11_FEATURE_D3D11_OPTIONS4: expected = 4; break;
    }
    if (!data || expected == 0 || size != expected) return E_INVALIDARG;
    const AdapterDesc* setup = adapterSetup(adapter_);
    // A configured failure is answered before the buffer is touched, so the caller's data stays as
    // it was.
    if (setup && setup->failing.count(feature)) return E_FAIL;
    // Zeros go in first and the configured answer over them: for a 56-byte structure and an answer
    // of three UINTs, 12 bytes are copied and 44 stay zero. The min keeps a longer answer inside
    // the caller's buffer.
    std::memset(data, 0, size);
    if (setup) {
        const auto answer = setup->answers.find(feature);
        if (answer != setup->answers.end())
            std::memcpy(data, answer->second.data(), std::min<size_t>(size, answer->second.size() * sizeof(UINT)));
    }
    return S_OK;
}

Device::~Device() {
    // The context goes while the device's other members are still alive and the adapter is still
    // referenced.
    context_.reset();
    adapter_->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** ppObject) {
    if (!ppObject) return E_POINTER;
    *ppObject = nullptr;
    // The COM bases lie at different addresses, so each interface needs its own cast. IUnknown
    // resolves to the ID3D11Device1 base every time, because COM identity asks for one IUnknown
    // pointer per object. The debug interface and the info queue are found only on a device
    // created with the debug flag.
    if (isOneOf<IUnknown, ID3D11Device, ID3D11Device1>(riid)) *ppObject = static_cast<ID3D11Device1*>(this);
    else if (isOneOf<IDXGIObject, IDXGIDevice, IDXGIDevice1>(riid)) *ppObject = static_cast<IDXGIDevice1*>(this);
    else if (riid == __uuidof(ID3D11ReferenceInspection)) *ppObject = static_cast<ID3D11ReferenceInspection*>(this);
    else if (isDebug() && riid == __uuidof(ID3D11Debug)) *ppObject = static_cast<ID3D11Debug*>(this);
    else if (isDebug() && riid == __uuidof(ID3D11InfoQueue)) *ppObject = static_cast<ID3D11InfoQueue*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG Device::AddRef() { return ++publicRefs_; }

ULONG Device::Release() {
    const ULONG left = --publicRefs_;
    if (left == 0) {
        // Bindings hold the last references of many children: drop them with the device kept alive.
        ++internalRefs_;
        // With one child held only by a binding, the internal count goes from 1 to 2 by the
        // increment above, back to 1 as ClearState drops the child, and to 0 in
        // releaseInternalRef, which deletes the device. Without the increment, the child's
        // destructor would delete it in the middle of ClearState.
        context_->ClearState();
        releaseInternalRef();
    }
    // A local copy is returned because the device may already be deleted here.
    return left;
}

void Device::releaseInternalRef() {
    // If a child has handed out a new public reference through getDevice, the last child going
    // away leaves the device alive, and a later Release finishes the job.
    if (--internalRefs_ == 0 && publicRefs_ == 0) delete this;
}

UINT64 Device::registerChild(ChildBase& child) {
    ++internalRefs_;
    std::lock_guard lock(mutex_);
    live_.insert(&child);
    return nextId_++;
}

void Device::unregisterChild(ChildBase& child) {
    std::lock_guard lock(mutex_);
    live_.erase(&child);
}

// Null counts as not owned, so callers need no separate null check.
bool Device::owns(const ChildBase* child) const { return child && &child->device() == this; }

void Device::forgetState(const CachedState& state) {
    std::lock_guard lock(mutex_);
    // The pointer is compared as well as the key, so a departing state cannot remove an entry that
    // names another object under the same key.
    if (auto it = stateCache_.find(state.cacheKey); it != stateCache_.end() && it->second == &state) stateCache_.erase(it);
}

void forgetCachedState(Device& device, const CachedState& state) { device.forgetState(state); }

// The stored text reads like "CreateBuffer: ByteWidth is 0". The fixed result lets a creation
// method return this call directly.
HRESULT Device::refuse(const char* call, const std::string& why) {
    raise(D3D11_MESSAGE_CATEGORY_STATE_CREATION, D3D11_MESSAGE_SEVERITY_ERROR, D3D11_MESSAGE_ID_REF_CREATE_INVALID_DESC,
          std::string(call) + ": " + why);
    return E_INVALIDARG;
}

void Device::GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) {
    if (!ppImmediateContext) return;
    // The reference is counted on the device, which owns the context through a unique_ptr.
    AddRef();
    *ppImmediateContext = context_.get();
}

void Device::GetImmediateContext1(ID3D11DeviceContext1** ppImmediateContext) {
    if (!ppImmediateContext) return;
    AddRef();
    *ppImmediateContext = context_.get();
}

HRESULT Device::GetParent(REFIID riid, void** ppParent) { return adapter_->QueryInterface(riid, ppParent); }

HRESULT Device::GetAdapter(IDXGIAdapter** pAdapter) {
    if (!pAdapter) return E_INVALIDARG;
    adapter_->AddRef();
    *pAdapter = adapter_;
    return S_OK;
}

HRESULT Device::SetMaximumFrameLatency(UINT MaxLatency) {
    if (MaxLatency > 16) return DXGI_ERROR_INVALID_CALL;
    // Tested after the range check, so an out-of-range value does not reach takeFault. A fault
    // returns before the stored latency changes.
    if (const HRESULT fault = takeFault(Call::SetMaximumFrameLatency); FAILED(fault)) return fault;
    maxFrameLatency_ = MaxLatency == 0 ? 3 : MaxLatency;
    return S_OK;
}

HRESULT Device::GetMaximumFrameLatency(UINT* pMaxLatency) {
    if (!pMaxLatency) return DXGI_ERROR_INVALID_CALL;
    *pMaxLatency = maxFrameLatency_;
    return S_OK;
}

UINT Device::LiveObjectCount() {
    std::lock_guard lock(mutex_);
    return static_cast<UINT>(live_.size());
}

std::map<std::string, UINT> Device::LiveObjectsByKind() {
    std::lock_guard lock(mutex_);
    std::map<std::string, UINT> counts;
    // A kind without live children gets no entry at all, rather than a zero.
    for (const ChildBase* child : live_) ++counts[kindName(child->kind())];
    return counts;
}

HRESULT Device::ReportLiveDeviceObjects(D3D11_RLDO_FLAGS Flags) {
    // Both helpers lock mutex_ themselves, and a std::mutex must not be locked twice by one
    // thread, so the summary is built before the detail branch takes the lock. It reads like "live
    // device objects: 3, Buffer 2, Texture2D 1".
    std::string summary = "live device objects: " + std::to_string(LiveObjectCount());
    for (const auto& [kind, count] : LiveObjectsByKind()) summary += ", " + kind + " " + std::to_string(count);
    hexrt::log::Logger::log(hexrt::log::Warning, "D3D11 reference: " + summary);
    if (Flags & D3D11_RLDO_DETAIL) {
        std::lock_guard lock(mutex_);
        for (const ChildBase* child : live_)
            hexrt::log::Logger::log(hexrt::log::Warning, std::string("D3D11 reference: live ") + kindName(child->kind()) +
                                                             " #" + std::to_string(child->id()) + ", references " +
                                                             std::to_string(child->refCount()));
    }
    return S_OK;
}

HRESULT Device::GetMessage(UINT64 MessageIndex, D3D11_MESSAGE* pMessage, SIZE_T* pMessageByteLength) {
    if (!pMessageByteLength) return E_INVALIDARG;
    // A copy of the list, so the message referred to below stays valid while it is read.
    const std::vector<Message> stored = messages_.stored();
    if (MessageIndex >= stored.size()) return E_INVALIDARG;
    const Message& m = stored[MessageIndex];
    const SIZE_T needed = sizeof(D3D11_MESSAGE) + m.text.size() + 1;
    // First half of a two-call protocol: without a buffer the caller learns the size, then calls
    // again with a block of at least that many bytes.
    if (!pMessage) {
        *pMessageByteLength = needed;
        return S_FALSE;
    }
    if (*pMessageByteLength < needed) return E_INVALIDARG;
    // The text lies directly behind the structure in the caller's block, so one allocation holds
    // both. A five-character text needs sizeof(D3D11_MESSAGE) + 6 bytes, the terminator included.
    char* text = reinterpret_cast<char*>(pMessage + 1);
    std::memcpy(text, m.text.c_str(), m.text.size() + 1);
    *pMessage = {m.category, m.severity, m.id, text, m.text.size() + 1};
    return S_OK;
}

HRESULT Device::AddStorageFilterEntries(D3D11_INFO_QUEUE_FILTER* pFilter) {
    if (!pFilter) return E_INVALIDARG;
    messages_.addFilter(*pFilter);
    return S_OK;
}

HRESULT Device::SetBreakOnSeverity(D3D11_MESSAGE_SEVERITY Severity, BOOL bEnable) {
    if (Severity < D3D11_MESSAGE_SEVERITY_CORRUPTION || Severity > D3D11_MESSAGE_SEVERITY_MESSAGE) return E_INVALIDARG;
    messages_.setBreakOnSeverity(Severity, bEnable != FALSE);
    return S_OK;
}

std::vector<BYTE> Device::ResourceBytes(ID3D11Resource* pResource, UINT Subresource) {
    ResourceCore* core = resourceOf(pResource);
    if (!core || !owns(&core->object())) return {};
    const auto* sub = core->subresource(Subresource);
    return sub ? sub->bytes : std::vector<BYTE>{};
}

UINT64 Device::ObjectId(ID3D11DeviceChild* pObject) {
    const ChildBase* child = implOf<ChildBase>(pObject);
    // Ids start at 1, so 0 cannot be mistaken for a real object.
    return owns(child) ? child->id() : 0;
}

void Device::SetOcclusionResult(UINT64 SamplesPassed, BOOL PredicateValue) {
    occlusionSamples_ = SamplesPassed;
    predicateValue_ = PredicateValue;
}

} // namespace d3dref

/*
 * Gives device objects their shared behaviour: an object enters the device's live list during
 * construction and leaves it during destruction, holding a device reference in between. Names and
 * private data are guarded by the object's own mutex, not the device's lock. Private data is a
 * copy of the caller's bytes, kept by GUID until it is replaced or erased.
 */
#include "object.h"

#include "device.h"

#include <cstring>

namespace d3dref::d3d12 {
namespace {

// Indexed by the value of Kind, so the order must follow that enum.
const char* const kKindNames[] = {"ID3D12CommandQueue", "ID3D12CommandAllocator", "ID3D12GraphicsCommandList", "ID3D12Fence",
                                  "ID3D12DescriptorHeap", "ID3D12Resource", "ID3D12RootSignature", "ID3D12PipelineState"};

// GUID has no operator< for std::map, so its 16 bytes are split into two 8-byte integers.
std::pair<UINT64, UINT64> keyOf(REFGUID guid) {
    std::pair<UINT64, UINT64> key;
    static_assert(sizeof(GUID) == 2 * sizeof(UINT64));
    std::memcpy(&key.first, &guid, sizeof(UINT64));
    std::memcpy(&key.second, reinterpret_cast<const BYTE*>(&guid) + sizeof(UINT64), sizeof(UINT64));
    return key;
}

} // namespace

const char* kindName(Kind kind) { return kKindNames[static_cast<int>(kind)]; }

// registerObject runs before kind_ is set and before the derived class is constructed, so it must
// rely on neither. The cast selects one of Device's several IUnknown bases.
ObjectBase::ObjectBase(Device& device, Kind kind)
    : device_(device), deviceRef_(static_cast<ID3D12Device*>(&device)), id_(device.registerObject(*this)), kind_(kind) {}

// The body runs before deviceRef_ is released, so the device still exists here.
ObjectBase::~ObjectBase() { device_.unregisterObject(*this); }

std::wstring ObjectBase::name() const {
    std::lock_guard lock(mutex_);
    return name_;
}

HRESULT ObjectBase::getPrivateData(REFGUID guid, UINT* size, void* data) {
    if (!size) return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    const auto found = privateData_.find(keyOf(guid));
    if (found == privateData_.end()) {
        *size = 0;
        return DXGI_ERROR_NOT_FOUND;
    }
    const UINT stored = static_cast<UINT>(found->second.size());
    if (!data) {
        *size = stored;
        return S_OK;
    }
    // A short buffer receives nothing, and *size keeps the caller's number.
    if (*size < stored) return DXGI_ERROR_MORE_DATA;
    std::memcpy(data, found->second.data(), stored);
    *size = stored;
    return S_OK;
}

HRESULT ObjectBase::setPrivateData(REFGUID guid, UINT size, const void* data) {
    std::lock_guard lock(mutex_);
    if (!data || size == 0) {
        privateData_.erase(keyOf(guid));
        return S_OK;
    }
    const auto* bytes = static_cast<const BYTE*>(data);
    privateData_[keyOf(guid)] = std::vector<BYTE>(bytes, bytes + size);
    return S_OK;
}

HRESULT ObjectBase::setName(LPCWSTR name) {
    std::lock_guard lock(mutex_);
    name_ = name ? name : L"";
    return S_OK;
}

HRESULT ObjectBase::getDevice(REFIID riid, void** ppDevice) {
    if (!ppDevice) return E_POINTER;
    return device_.QueryInterface(riid, ppDevice);
}

} // namespace d3dref::d3d12

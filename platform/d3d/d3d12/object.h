#pragma once
// The base of every Direct3D 12 object a device creates: reference count, interface lookup, name
// and private data, its id and place in the device's live list, and the device reference it holds.

#include "com.h"

#include <directx/d3d12.h>
#include <dxguids/dxguids.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace d3dref::d3d12 {

class Device;

enum class Kind { CommandQueue, CommandAllocator, CommandList, Fence, DescriptorHeap, Resource, RootSignature, PipelineState };

const char* kindName(Kind kind);

class ObjectBase {
public:
    ObjectBase(Device& device, Kind kind);
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;
    virtual ~ObjectBase();

    Device& device() const { return device_; }
    UINT64 id() const { return id_; }
    Kind kind() const { return kind_; }
    std::wstring name() const;

protected:
    HRESULT getPrivateData(REFGUID guid, UINT* size, void* data);
    HRESULT setPrivateData(REFGUID guid, UINT size, const void* data);
    HRESULT setName(LPCWSTR name);
    HRESULT getDevice(REFIID riid, void** ppDevice);

private:
    Device& device_;
    RefPtr<IUnknown> deviceRef_;
    UINT64 id_;
    Kind kind_;
    mutable std::mutex mutex_;
    std::wstring name_;
    std::map<std::pair<UINT64, UINT64>, std::vector<BYTE>> privateData_;  // by GUID
};

// Leaf and the interfaces between it and ID3D12Object (Chain).
template <class Leaf, class... Chain>
class Object : public Unknown<Leaf, ID3D12Object, Chain...>, public ObjectBase {
public:
    Object(Device& device, Kind kind) : ObjectBase(device, kind) {}

    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* pDataSize, void* pData) override { return getPrivateData(guid, pDataSize, pData); }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT DataSize, const void* pData) override { return setPrivateData(guid, DataSize, pData); }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR Name) override { return setName(Name); }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppvDevice) override { return getDevice(riid, ppvDevice); }
};

// The implementation behind an interface pointer, or null when it is not of this kind.
template <class Impl, class Interface>
Impl* implOf(Interface* object) {
    return object ? dynamic_cast<Impl*>(object) : nullptr;
}

} // namespace d3dref::d3d12

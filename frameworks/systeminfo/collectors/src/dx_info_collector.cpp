/*
 * Walks the graphics adapters and records what each hardware adapter offers through Direct3D 11
 * and Direct3D 12. For each adapter, collectDXInfo calls both collectors, which create a temporary
 * device, run the feature tables on it and append one record to their own list. A failed device
 * creation adds no record, so the two lists can differ in length; the luid, not the position, ties
 * records of one adapter together.
 */
#include "systeminfo/api_collectors.h"

#include "dx12_device.h"
#include "dx_features.h"

#include <d3d11.h>

#include <iterator>

namespace sysinf {

namespace {

// Nulls the pointer after the release, so calling it again on the same variable does nothing.
template <class T>
void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

uint64_t luidOf(const DXGI_ADAPTER_DESC1& desc)
{
    // The high part is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
    // undefined. High 1 and low 0x10 give 0x100000010.
    return (static_cast<uint64_t>(static_cast<uint32_t>(desc.AdapterLuid.HighPart)) << 32) |
           desc.AdapterLuid.LowPart;
}

void setIdentity(DXDeviceInfo& record, const DXGI_ADAPTER_DESC1& desc)
{
    record.name = toUtf8(desc.Description, std::size(desc.Description));
    record.vendorID = desc.VendorId;
    record.deviceID = desc.DeviceId;
}

} // namespace

void collectD3D11DeviceInfo(IDXGIAdapter1* adapter, const DXGI_ADAPTER_DESC1& desc, SystemInfo& info)
{
    // Ordered from highest to lowest, because the first level the adapter supports is the one
    // granted.
    static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
        D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_9_2, D3D_FEATURE_LEVEL_9_1};
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    D3D_FEATURE_LEVEL granted{};
    // A given adapter requires the UNKNOWN driver type; the call fails with a hardware type.
    if (D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, levels, std::size(levels), D3D11_SDK_VERSION,
                          &device, &granted, &context) != S_OK) {
        release(device);
        release(context);
        return;
    }
    DXDeviceInfo record;
    appendD3D11Features(record, [device](int32_t feature, void* data, uint32_t size) {
        return device->CheckFeatureSupport(static_cast<D3D11_FEATURE>(feature), data, size);
    });
    setIdentity(record, desc);
    featureLevelVersion(static_cast<uint32_t>(granted), record.featureLevelMajor, record.featureLevelMinor);
    record.luid = luidOf(desc);
    info.directx.devices.push_back(std::move(record));
    info.hasDirectX = true;
    release(device);
    release(context);
}

void collectD3D12DeviceInfo(IDXGIAdapter1* adapter, const DXGI_ADAPTER_DESC1& desc, SystemInfo& info)
{
    // Declared before the device, so it is destroyed after it and the library stays open for the
    // device's release.
    const auto d3d12 = D3D12Library::load();
    if (!d3d12)
        return;
    auto device = d3d12->createDevice(adapter);
    if (!device)
        return;
    DXDeviceInfo record;
    const uint32_t level = appendD3D12Features(record, device->query());
    setIdentity(record, desc);
    featureLevelVersion(level, record.featureLevelMajor, record.featureLevelMinor);
    device.reset();
    record.luid = luidOf(desc);
    info.directx12.devices.push_back(std::move(record));
    info.hasDirectX12 = true;
}

void collectDXInfo(SystemInfo& info)
{
    IDXGIFactory1* factory = nullptr;
    if (CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)) < 0)
        return;
    IDXGIAdapter1* adapter = nullptr;
    for (UINT index = 0;; ++index) {
        // Releases the previous adapter at the top of the loop, which also covers the rounds ended
        // by `continue`.
        release(adapter);
        if (factory->EnumAdapters1(index, &adapter) != S_OK)
            break;
        DXGI_ADAPTER_DESC1 desc{};
        if (adapter->GetDesc1(&desc) < 0)
            continue;
        // Leaves out software adapters, and one vendor and device pair even when it lacks the
        // software flag.
        if ((desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) || (desc.VendorId == 0x1414 && desc.DeviceId == 0x8C))
            continue;
        collectD3D11DeviceInfo(adapter, desc, info);
        collectD3D12DeviceInfo(adapter, desc, info);
    }
    release(adapter);
    release(factory);
}

} // namespace sysinf

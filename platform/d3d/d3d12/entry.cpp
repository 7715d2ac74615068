// D3D12CreateDevice on the machine's adapters.

#include "device.h"
#include "dxgi_objects.h"
#include "system.h"

using namespace d3dref;

// Turns an adapter and a minimum feature level into a reference device, built at the adapter's
// highest level rather than at the minimum asked for. A caller's adapter must be one that
// adapterSetup has a description for; without one, the first adapter of the current system is
// taken.
HRESULT WINAPI D3D12CreateDevice(IUnknown* pAdapter, D3D_FEATURE_LEVEL MinimumFeatureLevel, REFIID riid, void** ppDevice) {
    if (ppDevice) *ppDevice = nullptr;
    if (MinimumFeatureLevel < D3D_FEATURE_LEVEL_11_0) return E_INVALIDARG;
    RefPtr<IDXGIAdapter1> adapter;
    if (pAdapter) {
        IDXGIAdapter1* asked = nullptr;
        if (FAILED(pAdapter->QueryInterface(__uuidof(IDXGIAdapter1), reinterpret_cast<void**>(&asked)))) return E_INVALIDARG;
        adapter = RefPtr<IDXGIAdapter1>::adopt(asked);
        if (!adapterSetup(adapter.get())) return E_INVALIDARG;
    } else {
        const SystemDesc system = currentSystem();
        if (system.adapters.empty()) return DXGI_ERROR_UNSUPPORTED;
        auto factory = RefPtr<IDXGIFactory2>::adopt(createFactory(system.adapters));
        IDXGIAdapter1* first = nullptr;
        factory->EnumAdapters1(0, &first);
        adapter = RefPtr<IDXGIAdapter1>::adopt(first);
    }
    const AdapterDesc& setup = *adapterSetup(adapter.get());
    if (!setup.createsD3D12Devices || setup.maxFeatureLevel < MinimumFeatureLevel) return DXGI_ERROR_UNSUPPORTED;
    if (const HRESULT fault = takeFault(Call::D3D12CreateDevice); FAILED(fault)) return fault;
    // A null ppDevice is a probe: it goes through the same adapter, level and fault checks, but no
    // device is built.
    if (!ppDevice) return S_FALSE;
    auto device = RefPtr<ID3D12Device>::adopt(new d3d12::Device(adapter.get(), setup, setup.maxFeatureLevel));
    // The new device starts with one reference, held here; QueryInterface adds the caller's, so a
    // refused riid leaves none.
    return device->QueryInterface(riid, ppDevice);
}

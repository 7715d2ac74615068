// The layer's creation functions: the DXGI factory over the machine's (or a test's) adapters and
// Direct3D 11 devices on its adapters.
#include "device.h"
#include "dxgi_objects.h"

#include <d3dref/test_adapters.h>

#include <iterator>
#include <mutex>

namespace d3dref {
namespace {

// Guards the list below, which one thread may replace while another creates a factory.
std::mutex adaptersMutex;
std::vector<TestAdapter>& testAdapters() {
    // Built on first use, so it also works when called while other static objects are still being
    // set up.
    static std::vector<TestAdapter> adapters;
    return adapters;
}

// Highest first, because device creation takes the first level that fits. 11_1 is not in the list,
// so a caller must ask for it by name.
constexpr D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                                D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_9_2, D3D_FEATURE_LEVEL_9_1};

// Anything above 11_1, such as 12_0, is no device level here.
bool isDeviceLevel(D3D_FEATURE_LEVEL level) {
    return level >= D3D_FEATURE_LEVEL_9_1 && level <= D3D_FEATURE_LEVEL_11_1 &&
           level != static_cast<D3D_FEATURE_LEVEL>(0xa200);
}

} // namespace

void setTestAdapters(std::vector<TestAdapter> adapters) {
    std::lock_guard lock(adaptersMutex);
    // Factories made earlier keep their own copy of the old list.
    testAdapters() = std::move(adapters);
}

} // namespace d3dref

using namespace d3dref;

HRESULT CreateDXGIFactory1(REFIID riid, void** ppFactory) {
    if (!ppFactory) return E_POINTER;
    std::vector<TestAdapter> adapters;
    {
        std::lock_guard lock(adaptersMutex);
        // Copied under the lock, so the factory can be built without holding it.
        adapters = testAdapters();
    }
    auto factory = RefPtr<IDXGIFactory2>::adopt(createFactory(std::move(adapters)));
    // The query adds the caller's reference and the local one then goes away. If the interface is
    // unknown, that destroys the factory.
    return factory->QueryInterface(riid, ppFactory);
}

HRESULT D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, void* Software, UINT Flags,
                          const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
                          ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                          ID3D11DeviceContext** ppImmediateContext) {
    if (ppDevice) *ppDevice = nullptr;
    if (ppImmediateContext) *ppImmediateContext = nullptr;
    // Null for a missing adapter as well as for one of another implementation; both are refused
    // below.
    const TestAdapter* setup = adapterSetup(pAdapter);
    // Direct3D 11 requires the driver type UNKNOWN when an adapter is given, and an adapter is
    // required here.
    if (!setup || DriverType != D3D_DRIVER_TYPE_UNKNOWN || Software || SDKVersion != D3D11_SDK_VERSION ||
        (pFeatureLevels && FeatureLevels == 0))
        return E_INVALIDARG;
    if (!pFeatureLevels) {
        pFeatureLevels = kDefaultLevels;
        FeatureLevels = static_cast<UINT>(std::size(kDefaultLevels));
    }
    // The whole list is checked before a level is chosen, so a bad entry fails the call even
    // behind one that would fit.
    for (UINT i = 0; i < FeatureLevels; ++i)
        if (!isDeviceLevel(pFeatureLevels[i])) return E_INVALIDARG;
    if (!setup->createsDevices) return DXGI_ERROR_UNSUPPORTED;
    // The caller's order decides, not the highest level. With a maximum of 10_1, the list 11_0,
    // 10_1, 10_0 skips the first and takes 10_1.
    for (UINT i = 0; i < FeatureLevels; ++i) {
        const D3D_FEATURE_LEVEL level = pFeatureLevels[i];
        if (level > setup->maxFeatureLevel) continue;
        if (pFeatureLevel) *pFeatureLevel = level;
        // A caller that wants neither object is only asking for the level, which has been stored
        // by now.
        if (!ppDevice && !ppImmediateContext) return S_FALSE;
        IDXGIAdapter1* adapter = nullptr;
        // Cannot fail: adapterSetup has shown that this is an Adapter, which implements
        // IDXGIAdapter1.
        pAdapter->QueryInterface(IID_IDXGIAdapter1, reinterpret_cast<void**>(&adapter));
        auto* device = new Device(adapter, level, Flags);
        adapter->Release();
        // Done while the creation reference still holds the device. That reference then goes to
        // the caller or is dropped.
        if (ppImmediateContext) device->GetImmediateContext(ppImmediateContext);
        if (ppDevice) *ppDevice = device;
        else device->Release();
        return S_OK;
    }
    return DXGI_ERROR_UNSUPPORTED;
}

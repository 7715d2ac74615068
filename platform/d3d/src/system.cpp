/*
 * Simulates the machine that DXGI and device creation see: adapters, window records, the display
 * rectangle and a list of injected faults, all in one process-wide object behind one mutex. Each
 * setter and reader locks it for a single access, and the readers return copies.
 * CreateDXGIFactory1 and D3D11CreateDevice hold no lock of their own and reach the state through
 * these functions. Both check their arguments before they take a fault, so a malformed call leaves
 * the fault for the next one.
 */
#include "system.h"

#include "com.h"
#include "device.h"
#include "dxgi_objects.h"

#include <d3dref/win32.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace d3dref {
namespace {

struct Fault {
    Call call;
    HRESULT result;
    // Matching calls still to let through before the failure is delivered; takeFault counts it
    // down.
    UINT skip;
};

struct Machine {
    // Not recursive: code that holds it must not call another function here that locks it.
    std::mutex mutex;
    SystemDesc desc;
    std::map<HWND, WindowRecord> windows;
    RECT display{0, 0, 1920, 1080};
    std::vector<Fault> faults;
};

Machine& machine() {
    // Built on first use, which the language makes thread-safe, so the state is ready even for
    // calls made during static initialisation.
    static Machine instance;
    return instance;
}

// Listing the levels refuses numbers that merely lie between two of them, which a range test would
// let pass.
bool isFeatureLevel(D3D_FEATURE_LEVEL level) {
    switch (level) {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3:
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
    case D3D_FEATURE_LEVEL_11_0:
    case D3D_FEATURE_LEVEL_11_1: return true;
    default: return false;
    }
}

} // namespace

void setSystem(const SystemDesc& desc) {
    std::lock_guard lock(machine().mutex);
    machine().desc = desc;
}

void resetSystem() {
    std::lock_guard lock(machine().mutex);
    machine().desc = SystemDesc{};
    machine().windows.clear();
    // Repeats the initialiser of Machine::display; change both together.
    machine().display = RECT{0, 0, 1920, 1080};
    machine().faults.clear();
}

void setWindowClientSize(HWND window, UINT width, UINT height) {
    std::lock_guard lock(machine().mutex);
    // A zero extent makes the window unknown, so windowRecord, windowClientSize and updateWindow
    // return false for it from then on.
    if (width == 0 || height == 0)
        machine().windows.erase(window);
    else if (auto found = machine().windows.find(window); found != machine().windows.end()) {
        // A known window changes its size alone and keeps its style and position.
        found->second.width = width;
        found->second.height = height;
    } else {
        WindowRecord record;
        record.width = width;
        record.height = height;
        record.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
        machine().windows[window] = record;
    }
}

bool windowRecord(HWND window, WindowRecord& record) {
    std::lock_guard lock(machine().mutex);
    const auto found = machine().windows.find(window);
    if (found == machine().windows.end()) return false;
    record = found->second;
    return true;
}

void setDisplayRect(const RECT& rect) {
    std::lock_guard lock(machine().mutex);
    machine().display = rect;
}

bool updateWindow(HWND window, const std::function<void(WindowRecord&)>& change) {
    std::lock_guard lock(machine().mutex);
    const auto found = machine().windows.find(window);
    if (found == machine().windows.end()) return false;
    // Runs under the lock, so the callback must not call displayRect, windowRecord or anything
    // else that locks the machine.
    change(found->second);
    return true;
}

RECT displayRect() {
    std::lock_guard lock(machine().mutex);
    return machine().display;
}

void injectFault(Call call, HRESULT result, UINT skip) {
    std::lock_guard lock(machine().mutex);
    machine().faults.push_back({call, result, skip});
}

void clearFaults() {
    std::lock_guard lock(machine().mutex);
    machine().faults.clear();
}

SystemDesc currentSystem() {
    std::lock_guard lock(machine().mutex);
    return machine().desc;
}

bool windowClientSize(HWND window, UINT& width, UINT& height) {
    std::lock_guard lock(machine().mutex);
    const auto found = machine().windows.find(window);
    if (found == machine().windows.end())
        return false;
    width = found->second.width;
    height = found->second.height;
    return true;
}

HRESULT takeFault(Call call) {
    std::lock_guard lock(machine().mutex);
    auto& faults = machine().faults;
    // The oldest fault for the call is served first, and a later one waits with its skip
    // untouched. With {skip 1, A} and then {skip 0, B} queued for one call, the first call
    // succeeds, the second returns A and the third returns B.
    const auto fault = std::find_if(faults.begin(), faults.end(), [call](const Fault& f) { return f.call == call; });
    if (fault == faults.end())
        return S_OK;
    if (fault->skip > 0) {
        --fault->skip;
        return S_OK;
    }
    // Copied before the erase, which invalidates the iterator.
    const HRESULT result = fault->result;
    faults.erase(fault);
    return result;
}

} // namespace d3dref

using namespace d3dref;

HRESULT CreateDXGIFactory1(REFIID riid, void** ppFactory) {
    if (!ppFactory) return E_INVALIDARG;
    *ppFactory = nullptr;
    if (const HRESULT fault = takeFault(Call::CreateDXGIFactory1); FAILED(fault)) return fault;
    auto factory = RefPtr<IDXGIFactory2>::adopt(createFactory(currentSystem().adapters));
    return factory->QueryInterface(riid, ppFactory);
}

HRESULT D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
                          const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
                          ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                          ID3D11DeviceContext** ppImmediateContext) {
    // Cleared before any check, so a refused call leaves null pointers behind. The feature level
    // is written on success only.
    if (ppDevice) *ppDevice = nullptr;
    if (ppImmediateContext) *ppImmediateContext = nullptr;
    if (SDKVersion != D3D11_SDK_VERSION || Software) return E_INVALIDARG;
    // An explicit adapter goes with the unknown driver type and a missing one with the hardware
    // type; other pairs are refused.
    if (pAdapter ? DriverType != D3D_DRIVER_TYPE_UNKNOWN : DriverType != D3D_DRIVER_TYPE_HARDWARE) return E_INVALIDARG;
    if (FeatureLevels > 0 && !pFeatureLevels) return E_INVALIDARG;
    // Leaves out 11_1, so a caller gets that level only by naming it.
    static const D3D_FEATURE_LEVEL kDefaultLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
                                                       D3D_FEATURE_LEVEL_9_3, D3D_FEATURE_LEVEL_9_2, D3D_FEATURE_LEVEL_9_1};
    if (FeatureLevels == 0) {
        pFeatureLevels = kDefaultLevels;
        FeatureLevels = static_cast<UINT>(std::size(kDefaultLevels));
    }
    if (!std::all_of(pFeatureLevels, pFeatureLevels + FeatureLevels, isFeatureLevel)) return E_INVALIDARG;
    if (const HRESULT fault = takeFault(Call::D3D11CreateDevice); FAILED(fault)) return fault;

    RefPtr<IDXGIAdapter1> adapter;
    if (pAdapter) {
        if (!adapterSetup(pAdapter)) return E_INVALIDARG;
        IDXGIAdapter1* asked = nullptr;
        if (FAILED(pAdapter->QueryInterface(__uuidof(IDXGIAdapter1), reinterpret_cast<void**>(&asked)))) return E_INVALIDARG;
        adapter = RefPtr<IDXGIAdapter1>::adopt(asked);
    } else {
        const SystemDesc system = currentSystem();
        if (system.adapters.empty()) return DXGI_ERROR_UNSUPPORTED;
        auto factory = RefPtr<IDXGIFactory2>::adopt(createFactory(system.adapters));
        IDXGIAdapter1* first = nullptr;
        // The list was found not empty above, so adapter 0 exists.
        factory->EnumAdapters1(0, &first);
        adapter = RefPtr<IDXGIAdapter1>::adopt(first);
    }
    const AdapterDesc& setup = *adapterSetup(adapter.get());
    if (!setup.createsDevices) return DXGI_ERROR_UNSUPPORTED;
    // The caller's order decides, not the highest level: for a maximum of 10_1, the list 11_0,
    // 10_0, 10_1 gives 10_0.
    const D3D_FEATURE_LEVEL* level = std::find_if(pFeatureLevels, pFeatureLevels + FeatureLevels,
                                                  [&](D3D_FEATURE_LEVEL l) { return l <= setup.maxFeatureLevel; });
    if (level == pFeatureLevels + FeatureLevels) return DXGI_ERROR_UNSUPPORTED;

    auto* device = new Device(adapter.get(), *level, Flags);
    if (pFeatureLevel) *pFeatureLevel = *level;
    if (ppImmediateContext) device->GetImmediateContext(ppImmediateContext);
    // The reference from new passes to the caller, or is dropped when no device was asked for. The
    // context is fetched before that, while the reference still holds the device.
    if (ppDevice) *ppDevice = device;
    else device->Release();
    return S_OK;
}

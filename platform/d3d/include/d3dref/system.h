#pragma once
// The machine behind CreateDXGIFactory1, D3D11CreateDevice, CreateSwapChainForHwnd and
// ID3D11Device::CheckFeatureSupport: its adapters and the client sizes of its windows. Like this platform, it starts with no adapter and
// no window; tests describe one. Tests also make single calls fail on purpose (faults) and read
// what the swap chains were asked (IDXGIReferenceSwapChainInspection).
//
// Threads: every function may be called from any thread; a fault is taken by the first call that
// reaches it.

#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <map>
#include <set>
#include <vector>

namespace d3dref {

struct AdapterDesc {
    // Description, ids, LUID, memory sizes and flags as GetDesc1 gives them.
    DXGI_ADAPTER_DESC1 desc{};
    // The highest feature level a device on this adapter is granted; levels above it are refused.
    D3D_FEATURE_LEVEL maxFeatureLevel = D3D_FEATURE_LEVEL_11_1;
    // False: D3D11CreateDevice fails on this adapter at every level (DXGI_ERROR_UNSUPPORTED).
    bool createsDevices = true;
    // CheckFeatureSupport answers by feature: the leading bytes of the caller's block (the rest
    // stays 0). A feature without an answer reads all zero.
    std::map<D3D11_FEATURE, std::vector<UINT>> answers;
    // Features whose query fails with E_FAIL.
    std::set<D3D11_FEATURE> failing;
};

struct SystemDesc {
    // In enumeration order; the first is the default hardware adapter.
    std::vector<AdapterDesc> adapters;
};

// Replaces the machine's adapters; the windows stay.
void setSystem(const SystemDesc& desc);
// No adapter, no window, no fault.
void resetSystem();
// Makes a window known with its client size in pixels (a size of 0 forgets it).
void setWindowClientSize(HWND window, UINT width, UINT height);

// The calls a fault can be put on.
enum class Call {
    CreateDXGIFactory1,
    D3D11CreateDevice,
    CreateSwapChainForHwnd,
    Present1,
    ResizeBuffers,
    SetMaximumFrameLatency,
};

// The call after `skip` successful ones answers `result` (a failure code) and does nothing else;
// later calls succeed again.
void injectFault(Call call, HRESULT result, UINT skip = 0);
void clearFaults();

} // namespace d3dref

// What a swap chain of the machine was asked. Reached from the swap chain with QueryInterface.
struct IDXGIReferenceSwapChainInspection : public IUnknown {
    virtual HWND STDMETHODCALLTYPE Window() = 0;
    // Of the last successful Present or Present1; 0 before the first.
    virtual UINT STDMETHODCALLTYPE LastSyncInterval() = 0;
    virtual UINT STDMETHODCALLTYPE LastPresentFlags() = 0;
    virtual UINT STDMETHODCALLTYPE ResizeCount() = 0;
};
VANTREL_D3D_IID(IDXGIReferenceSwapChainInspection, 0x3f0c9a41, 0x5d2e, 0x4b7a, 0x9c, 0x61, 0x2e, 0x88, 0x0d, 0x4f, 0xa3, 0x17);

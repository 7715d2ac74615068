#pragma once
// The machine behind CreateDXGIFactory1, D3D11CreateDevice, D3D12CreateDevice,
// CreateSwapChainForHwnd, CheckFeatureSupport and the window calls of d3dref/win32.h: its
// adapters, its windows and its display. Like this platform, it starts with no adapter and no
// window; tests describe one. Tests also make single calls fail on purpose (faults) and read
// what the swap chains were asked (IDXGIReferenceSwapChainInspection).
//
// Threads: every function may be called from any thread; a fault is taken by the first call that
// reaches it.

#include <d3d11_1.h>
#include <dxgi1_2.h>
#include <directx/d3d12.h>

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
    // False: D3D12CreateDevice refuses this adapter (DXGI_ERROR_UNSUPPORTED). A Direct3D 12
    // device also needs a maximum feature level of 11_0 or more.
    bool createsD3D12Devices = false;
    // ID3D12Device::CheckFeatureSupport, as `answers` and `failing` above. Without an answer,
    // D3D12_FEATURE_FEATURE_LEVELS gives the highest requested level the adapter grants.
    std::map<D3D12_FEATURE, std::vector<UINT>> answers12;
    std::set<D3D12_FEATURE> failing12;
};

struct SystemDesc {
    // In enumeration order; the first is the default hardware adapter.
    std::vector<AdapterDesc> adapters;
};

// Replaces the machine's adapters; the windows stay.
void setSystem(const SystemDesc& desc);
// No adapter, no window, no fault.
void resetSystem();
// Makes a window known with its client size in pixels (a size of 0 forgets it). A new window
// is an overlapped, visible window at (0, 0).
void setWindowClientSize(HWND window, UINT width, UINT height);

// A window as the window calls left it.
struct WindowRecord {
    UINT width = 0, height = 0;  // client size
    int x = 0, y = 0;
    LONG style = 0, exStyle = 0;
    bool topmost = false;
    int showCommand = 0;  // of the last ShowWindow; 0 before the first
    UINT positionChanges = 0;  // SetWindowPos calls
    UINT associationFlags = 0;  // of the last MakeWindowAssociation
};
// False for a window the machine does not know.
bool windowRecord(HWND window, WindowRecord& record);
// The primary display's position and size (default 0, 0, 1920 x 1080).
void setDisplayRect(const RECT& rect);

// The calls a fault can be put on.
enum class Call {
    CreateDXGIFactory1,
    D3D11CreateDevice,
    CreateSwapChainForHwnd,
    Present1,
    ResizeBuffers,
    SetMaximumFrameLatency,
    D3D12CreateDevice,
    CreateCommittedResource,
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
    // The buffer the next frame renders into: always 0 for Direct3D 11; for Direct3D 12 it
    // cycles with every Present and is 0 again after ResizeBuffers.
    virtual UINT STDMETHODCALLTYPE CurrentBufferIndex() = 0;
};
VANTREL_D3D_IID(IDXGIReferenceSwapChainInspection, 0x3f0c9a41, 0x5d2e, 0x4b7a, 0x9c, 0x61, 0x2e, 0x88, 0x0d, 0x4f, 0xa3, 0x17);

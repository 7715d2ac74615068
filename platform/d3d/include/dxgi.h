#pragma once
// DXGI as the reference device serves it: objects, the adapter, the factory, the device and the
// swap chain, with the members the benchmark calls. Base Windows types, the common structures
// and the format list come from the system's DirectX headers; the interfaces and their
// identifiers are this project's.

#include <wsl/winadapter.h>
#include <directx/dxgicommon.h>
#include <directx/dxgiformat.h>

// Declares the identifier of an interface for both __uuidof(T) and IID_T.
#define VANTREL_D3D_IID(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)  \
    inline constexpr IID IID_##type = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

enum DXGI_USAGE_FLAGS : UINT {
    DXGI_USAGE_SHADER_INPUT = 0x10,
    DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20,
    DXGI_USAGE_BACK_BUFFER = 0x40,
};
typedef UINT DXGI_USAGE;

enum DXGI_SWAP_CHAIN_FLAG : UINT {
    DXGI_SWAP_CHAIN_FLAG_NONPREROTATED = 1,
    DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2,
};

// MakeWindowAssociation flags.
#define DXGI_MWA_NO_WINDOW_CHANGES (1 << 0)
#define DXGI_MWA_NO_ALT_ENTER (1 << 1)
#define DXGI_MWA_NO_PRINT_SCREEN (1 << 2)

enum DXGI_ADAPTER_FLAG : UINT {
    DXGI_ADAPTER_FLAG_NONE = 0,
    DXGI_ADAPTER_FLAG_REMOTE = 1,
    DXGI_ADAPTER_FLAG_SOFTWARE = 2,
};

struct DXGI_ADAPTER_DESC {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
};

struct DXGI_ADAPTER_DESC1 {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;  // DXGI_ADAPTER_FLAG bits
};

enum DXGI_SWAP_EFFECT : int {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

struct IDXGIObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) = 0;
};
VANTREL_D3D_IID(IDXGIObject, 0x21ae0217, 0x363e, 0x478b, 0x8c, 0x0d, 0x5e, 0xb3, 0x65, 0xab, 0x18, 0x1d);

struct IDXGIDeviceSubObject : public IDXGIObject {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) = 0;
};
VANTREL_D3D_IID(IDXGIDeviceSubObject, 0x878cac6c, 0xf5c2, 0x4a5c, 0x99, 0x37, 0x91, 0x22, 0xc8, 0x09, 0x60, 0x4d);

struct IDXGIAdapter : public IDXGIObject {
    virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* pDesc) = 0;
};
VANTREL_D3D_IID(IDXGIAdapter, 0x8de774d4, 0x153a, 0x4850, 0x81, 0xa9, 0x38, 0x91, 0x6f, 0x85, 0x6d, 0xbb);

struct IDXGIAdapter1 : public IDXGIAdapter {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* pDesc) = 0;
};
VANTREL_D3D_IID(IDXGIAdapter1, 0x580db0c8, 0x2a5c, 0x4420, 0x80, 0xa0, 0xf3, 0xe7, 0x04, 0xcf, 0x30, 0xbd);

struct IDXGIFactory : public IDXGIObject {
    // DXGI_ERROR_NOT_FOUND once Adapter is past the last adapter.
    virtual HRESULT STDMETHODCALLTYPE EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) = 0;
    // Stores the DXGI_MWA flags in the window's record (d3dref/system.h); DXGI_ERROR_INVALID_CALL
    // for a window the machine does not know or unknown flags.
    virtual HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND WindowHandle, UINT Flags) = 0;
};
VANTREL_D3D_IID(IDXGIFactory, 0x0975c76b, 0x6095, 0x4256, 0xb1, 0xbb, 0x09, 0x8f, 0xa0, 0xf1, 0x60, 0x6b);

struct IDXGIFactory1 : public IDXGIFactory {
    virtual HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT Adapter, IDXGIAdapter1** ppAdapter) = 0;
};
VANTREL_D3D_IID(IDXGIFactory1, 0x0c240efe, 0x8cee, 0x45b6, 0xaf, 0x7c, 0x14, 0xe6, 0x3c, 0xcc, 0xbf, 0x1a);

struct IDXGIDevice : public IDXGIObject {
    virtual HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** pAdapter) = 0;
};
VANTREL_D3D_IID(IDXGIDevice, 0x71e65afa, 0x3e09, 0x45e7, 0xa6, 0x7e, 0xe5, 0x0b, 0x68, 0xec, 0xe7, 0xa3);

struct IDXGIDevice1 : public IDXGIDevice {
    virtual HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT MaxLatency) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaximumFrameLatency(UINT* pMaxLatency) = 0;
};
VANTREL_D3D_IID(IDXGIDevice1, 0x51070642, 0xab98, 0x4cd4, 0xa1, 0x03, 0xd4, 0x7e, 0xa9, 0xae, 0x70, 0xa1);

// An output (monitor) of an adapter; the reference device has none.
struct IDXGIOutput : public IDXGIObject {};
VANTREL_D3D_IID(IDXGIOutput, 0xae02eedb, 0xc735, 0x4690, 0x8d, 0x52, 0x5a, 0x8d, 0xc2, 0x02, 0x13, 0xaa);

struct IDXGISwapChain : public IDXGIDeviceSubObject {
    virtual HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) = 0;
    // Direct3D 11: buffer 0 is the back buffer. Direct3D 12: any of the buffers, as an
    // ID3D12Resource.
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) = 0;
    // Full screen on the machine's display (pTarget must be null); later ResizeBuffers calls
    // with a side of 0 take the display's size instead of the window's.
    virtual HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL Fullscreen, IDXGIOutput* pTarget) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* pFullscreen, IDXGIOutput** ppTarget) = 0;
    // The number of Present calls so far.
    virtual HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* pLastPresentCount) = 0;
    // New back buffers: 0 for a count or a side keeps it (a side of 0 takes the window's client
    // size), DXGI_FORMAT_UNKNOWN keeps the format. DXGI_ERROR_INVALID_CALL while anybody but the
    // swap chain still holds a buffer, a view of it included.
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat, UINT SwapChainFlags) = 0;
};
VANTREL_D3D_IID(IDXGISwapChain, 0x42788246, 0x16d7, 0x450a, 0x82, 0x40, 0x85, 0x4c, 0x0b, 0xee, 0x72, 0x01);

// A factory over the machine's adapters (d3dref/system.h describes them); riid names
// IDXGIFactory, IDXGIFactory1 or IDXGIFactory2.
HRESULT CreateDXGIFactory1(REFIID riid, void** ppFactory);

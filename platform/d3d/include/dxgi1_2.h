#pragma once
// DXGI 1.2 additions the benchmark uses: the second factory and the first swap chain revision.

#include <dxgi.h>

enum DXGI_SCALING : int {
    DXGI_SCALING_STRETCH = 0,
    DXGI_SCALING_NONE = 1,
};

enum DXGI_ALPHA_MODE : int {
    DXGI_ALPHA_MODE_UNSPECIFIED = 0,
    DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
    DXGI_ALPHA_MODE_STRAIGHT = 2,
    DXGI_ALPHA_MODE_IGNORE = 3,
};

struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC {
    DXGI_RATIONAL RefreshRate;
    UINT ScanlineOrdering;
    UINT Scaling;
    BOOL Windowed;
};

struct DXGI_PRESENT_PARAMETERS {
    UINT DirtyRectsCount;
    RECT* pDirtyRects;
    RECT* pScrollRect;
    POINT* pScrollOffset;
};

struct IDXGISwapChain1;

struct IDXGIFactory2 : public IDXGIFactory1 {
    virtual BOOL STDMETHODCALLTYPE IsWindowedStereoEnabled() = 0;
    // A swap chain on a window (here the X11 window id), for an ID3D11Device or, for Direct3D
    // 12, an ID3D12CommandQueue (flip model only). A width and height of 0 take the window's
    // client size. DXGI_ERROR_INVALID_CALL for a window the machine does not know, a
    // full-screen description, an output restriction or a description the swap chain cannot
    // hold.
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* pDevice, HWND hWnd, const DXGI_SWAP_CHAIN_DESC1* pDesc,
                                                             const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* pFullscreenDesc,
                                                             IDXGIOutput* pRestrictToOutput, IDXGISwapChain1** ppSwapChain) = 0;
};
VANTREL_D3D_IID(IDXGIFactory2, 0x3d2220fb, 0xc60f, 0x44f0, 0x87, 0x80, 0x0c, 0x8e, 0xab, 0x8a, 0xda, 0x2e);

struct IDXGISwapChain1 : public IDXGISwapChain {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) = 0;
    // SyncInterval 0 to 4; pPresentParameters is required.
    virtual HRESULT STDMETHODCALLTYPE Present1(UINT SyncInterval, UINT PresentFlags, const DXGI_PRESENT_PARAMETERS* pPresentParameters) = 0;
};
VANTREL_D3D_IID(IDXGISwapChain1, 0xdb8f2fa3, 0x9ec0, 0x4750, 0xb0, 0x1d, 0xbc, 0xde, 0x08, 0xf8, 0xc6, 0xd5);

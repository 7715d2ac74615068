#pragma once
// The host side of the reference device: what a window system would hand a Direct3D 11 test, made
// headless. A device (one adapter behind it), its immediate context, a swap chain whose back
// buffer is a texture of the given size and format, and that buffer's render-target view.

#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <memory>

namespace d3dref {

struct HostDesc {
    UINT width = 1280;
    UINT height = 720;
    DXGI_FORMAT backBufferFormat = DXGI_FORMAT_R8G8B8A8_UNORM;  // or DXGI_FORMAT_B8G8R8A8_UNORM
    D3D_FEATURE_LEVEL featureLevel = D3D_FEATURE_LEVEL_11_0;
    // D3D11_CREATE_DEVICE_DEBUG makes ID3D11Debug and ID3D11InfoQueue reachable from the device.
    UINT creationFlags = 0;
    DXGI_ADAPTER_DESC1 adapter = defaultAdapterDesc();

    static DXGI_ADAPTER_DESC1 defaultAdapterDesc();
};

// Holds one reference on each object and releases them when destroyed.
class Host {
public:
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Null with *result set to E_INVALIDARG for a size of 0 or above 16384, a back-buffer format
    // other than the two above or a feature level outside 9_1 to 11_1.
    static std::unique_ptr<Host> create(const HostDesc& desc, HRESULT* result = nullptr);

    ID3D11Device1* device() const { return device_; }
    ID3D11DeviceContext1* context() const { return context_; }
    IDXGISwapChain1* swapChain() const { return swapChain_; }
    ID3D11Texture2D* backBuffer() const { return backBuffer_; }
    ID3D11RenderTargetView* backBufferView() const { return backBufferView_; }

private:
    Host() = default;
    ID3D11Device1* device_ = nullptr;
    ID3D11DeviceContext1* context_ = nullptr;
    IDXGISwapChain1* swapChain_ = nullptr;
    ID3D11Texture2D* backBuffer_ = nullptr;
    ID3D11RenderTargetView* backBufferView_ = nullptr;
};

} // namespace d3dref

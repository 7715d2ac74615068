#pragma once
// The Direct3D 11 context over a native child window (here an X11 window id): swap chain, device,
// immediate context, back-buffer view, depth buffer and viewport, on the Direct3D 11 and DXGI of
// platform/d3d.
//
// Threads: constructed and initialised on the user-interface thread, then used by one other thread
// at a time (the service's command thread), destroyed on the user-interface thread. No locks.

#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <string>

#include <testfw/DXGraphicsContext.h>

class DxWin32GraphicsContext : public DXGraphicsContext {
public:
    // Stores the window; nothing of Direct3D exists until init.
    explicit DxWin32GraphicsContext(unsigned long window);
    ~DxWin32GraphicsContext() override;
    DxWin32GraphicsContext(const DxWin32GraphicsContext&) = delete;
    DxWin32GraphicsContext& operator=(const DxWin32GraphicsContext&) = delete;

    // Called once. The device goes on the adapter whose LUID (an unsigned decimal 64-bit number)
    // follows the last ';' of `deviceId`, on the default hardware adapter when none matches. With
    // `vsync` presents wait for one vertical blank. False, with the failing call and its result
    // logged as an error, when the device, the swap chain or the render targets cannot be made;
    // the context is then not valid.
    bool init(const std::string& deviceId, bool vsync);

    // True once init has made the device, the swap chain and the back-buffer view.
    bool isValid() override;
    // Direct3D 11 has no current context: true while valid.
    bool makeCurrent() override;
    bool doneCurrent() override;
    // Presents, then binds the back buffer, the depth buffer and the viewport again. False when
    // the present fails or the context is not valid.
    bool swapBuffers() override;
    int type() override { return CONTEXT_DX11; }
    // The device's feature level, 0.0 before init.
    int majorVersion() override { return featureMajor_; }
    int minorVersion() override { return featureMinor_; }
    // Direct3D 11 has none of the flags.
    bool hasFlag(int) override { return false; }

    ID3D11Device* device() override { return device_; }
    ID3D11DeviceContext* deviceContext() override { return immediateContext_; }
    ID3D11RenderTargetView* renderTargetView() override { return renderTargetView_; }
    ID3D11DepthStencilView* depthStencilView() override { return depthStencilView_; }
    D3D11_VIEWPORT* viewport() override { return &viewport_; }
    // Borrowed, like the getters above; null until init has made it.
    IDXGISwapChain1* swapChain() const { return swapChain_; }
    // New buffers of the size, with a D24S8 depth buffer whatever the format asks; nothing when
    // either side is below 1. A failure is logged and leaves the context not valid.
    void resize(int width, int height) override;
    // Affects only a later init.
    void setFormat(int red, int green, int blue, int alpha, int depth, int stencil, int samples) override;
    // The back-buffer view, the depth buffer (when the format asks for depth) and the viewport
    // over `backBuffer`; takes over one reference of it.
    void createRenderTargets(ID3D11Texture2D* backBuffer) override;

private:
    IDXGIAdapter1* findAdapter(IDXGIFactory2* factory, const std::string& deviceId);
    // Buffer 0 of the new swap chain, with one reference; null on failure.
    ID3D11Texture2D* createSwapChain();
    bool createDepthBuffer(UINT width, UINT height, DXGI_FORMAT format, bool described);
    void setViewport(float width, float height);
    void unbindRenderTargets();

    unsigned long window_;  // first data member: the X11 window id
    bool vsync_ = false;
    IDXGISwapChain1* swapChain_ = nullptr;
    ID3D11Device1* device_ = nullptr;
    ID3D11DeviceContext1* immediateContext_ = nullptr;
    ID3D11RenderTargetView* renderTargetView_ = nullptr;
    ID3D11Texture2D* depthTexture_ = nullptr;  // held only while its view is made
    ID3D11DepthStencilView* depthStencilView_ = nullptr;
    D3D11_VIEWPORT activeViewport_{};
    D3D11_VIEWPORT viewport_{};
    int featureMajor_ = 0;
    int featureMinor_ = 0;
    GraphicsFormat format_;
};

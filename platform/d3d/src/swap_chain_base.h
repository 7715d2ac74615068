#pragma once
// What the Direct3D 11 and Direct3D 12 swap chains share: interface lookup and references, the
// parent factory, the full-screen flag, the description, the checks and counts of Present and
// ResizeBuffers, and what the inspection interface reads. Each swap chain adds its buffers.

#include "com.h"

#include <d3dref/system.h>
#include <dxgi1_2.h>

#include <atomic>

namespace d3dref {

class SwapChainBase : public IDXGISwapChain1, public IDXGIReferenceSwapChainInspection {
public:
    SwapChainBase(const SwapChainBase&) = delete;
    SwapChainBase& operator=(const SwapChainBase&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override { return factory_->QueryInterface(riid, ppParent); }

    // A sync interval above 4 and an injected fault fail; otherwise presentBuffer runs and the
    // present is counted.
    HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) override;
    HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* pCount) override;
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL Fullscreen, IDXGIOutput* pTarget) override;
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* pFullscreen, IDXGIOutput** ppTarget) override;
    // The description with the new count, format and flags must be one the swap chain takes, the
    // size must resolve and no one but the swap chain may hold a buffer; then, unless a fault is
    // injected, replaceBuffers makes the new buffers and the description becomes current.
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat,
                                            UINT SwapChainFlags) override;
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) override;

    HWND STDMETHODCALLTYPE Window() override { return window_; }
    UINT STDMETHODCALLTYPE LastSyncInterval() override { return lastSyncInterval_; }
    UINT STDMETHODCALLTYPE LastPresentFlags() override { return lastFlags_; }
    UINT STDMETHODCALLTYPE ResizeCount() override { return resizes_; }

protected:
    SwapChainBase(IDXGIFactory2* factory, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc)
        : factory_(factory), window_(window), desc_(desc) {}
    virtual ~SwapChainBase() = default;

    const DXGI_SWAP_CHAIN_DESC1& desc() const { return desc_; }

    // The work of a present that passed the checks.
    virtual void presentBuffer() {}
    // Whether the buffer count and format of a resize are ones the swap chain takes.
    virtual bool takesBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) const = 0;
    // Whether anyone but the swap chain still holds one of its buffers.
    virtual bool buffersInUse() = 0;
    // Buffers of the description; on failure the old ones stay.
    virtual HRESULT replaceBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) = 0;

private:
    std::atomic<ULONG> refs_{1};
    RefPtr<IDXGIFactory2> factory_;
    HWND window_;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    bool fullscreen_ = false;
    UINT presents_ = 0;
    UINT lastSyncInterval_ = 0;
    UINT lastFlags_ = 0;
    UINT resizes_ = 0;
};

} // namespace d3dref

/*
 * Carries out the swap chain behaviour common to both graphics APIs, leaving the buffers to the
 * derived class through presentBuffer, takesBuffers, buffersInUse and replaceBuffers. Present and
 * ResizeBuffers check their arguments first, then ask takeFault for an injected failure, do the
 * work, and last update the values the inspection interface reads. The description changes in
 * ResizeBuffers alone, so GetDesc1 goes on reporting the old one after a failed resize.
 */
#include "swap_chain_base.h"

#include "dxgi_objects.h"
#include "system.h"

namespace d3dref {

HRESULT SwapChainBase::QueryInterface(REFIID riid, void** ppObject) {
    if (!ppObject) return E_POINTER;
    *ppObject = nullptr;
    // IUnknown is answered through the IDXGISwapChain1 base each time, so comparing IUnknown
    // pointers identifies the object, as COM requires.
    if (isOneOf<IUnknown, IDXGISwapChain1, IDXGISwapChain, IDXGIDeviceSubObject, IDXGIObject>(riid))
        *ppObject = static_cast<IDXGISwapChain1*>(this);
    else if (riid == __uuidof(IDXGIReferenceSwapChainInspection))
        *ppObject = static_cast<IDXGIReferenceSwapChainInspection*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG SwapChainBase::Release() {
    // Kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT SwapChainBase::Present(UINT SyncInterval, UINT Flags) {
    if (SyncInterval > 4) return DXGI_ERROR_INVALID_CALL;
    // Asked after the interval check, so a call with interval 5 does not use up an injected fault.
    if (const HRESULT fault = takeFault(Call::Present1); FAILED(fault)) return fault;
    presentBuffer();
    ++presents_;
    lastSyncInterval_ = SyncInterval;
    lastFlags_ = Flags;
    return S_OK;
}

HRESULT SwapChainBase::GetLastPresentCount(UINT* pCount) {
    if (!pCount) return E_INVALIDARG;
    *pCount = presents_;
    return S_OK;
}

HRESULT SwapChainBase::SetFullscreenState(BOOL Fullscreen, IDXGIOutput* pTarget) {
    if (pTarget) return DXGI_ERROR_INVALID_CALL;
    fullscreen_ = Fullscreen != FALSE;
    return S_OK;
}

HRESULT SwapChainBase::GetFullscreenState(BOOL* pFullscreen, IDXGIOutput** ppTarget) {
    if (pFullscreen) *pFullscreen = fullscreen_;
    if (ppTarget) *ppTarget = nullptr;
    return S_OK;
}

HRESULT SwapChainBase::ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat, UINT SwapChainFlags) {
    // A copy, so that a refusal at any step leaves desc_ untouched. A count of 0 and
    // DXGI_FORMAT_UNKNOWN keep the current values, while the flags are replaced in any case.
    DXGI_SWAP_CHAIN_DESC1 desc = desc_;
    if (BufferCount > 0) desc.BufferCount = BufferCount;
    if (NewFormat != DXGI_FORMAT_UNKNOWN) desc.Format = NewFormat;
    desc.Flags = SwapChainFlags;
    if (!takesBuffers(desc)) return DXGI_ERROR_INVALID_CALL;
    if (!resolveSize(window_, fullscreen_, Width, Height)) return DXGI_ERROR_INVALID_CALL;
    desc.Width = Width;
    desc.Height = Height;
    if (buffersInUse()) return DXGI_ERROR_INVALID_CALL;
    if (const HRESULT fault = takeFault(Call::ResizeBuffers); FAILED(fault)) return fault;
    if (const HRESULT hr = replaceBuffers(desc); FAILED(hr)) return hr;
    desc_ = desc;
    ++resizes_;
    return S_OK;
}

HRESULT SwapChainBase::GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) {
    if (!pDesc) return E_INVALIDARG;
    *pDesc = desc_;
    return S_OK;
}

} // namespace d3dref

/*
 * Implements DXGI factories, adapters and swap chains over a plain list of adapter descriptions.
 * The factory makes a new adapter object per enumeration call, and each adapter keeps the factory
 * alive. For a swap chain request it checks the description, fills zero sides from the window, and
 * then lets the type of the device argument choose the path: a Direct3D 12 queue is passed on to
 * d3d12::createSwapChain, while a Direct3D 11 device gets a texture and a SwapChain from here.
 * That swap chain owns one texture, which is replaced only through the hooks it overrides from
 * SwapChainBase.
 */
#include "dxgi_objects.h"

#include "swap_chain12.h"
#include "swap_chain_base.h"
#include "system.h"

#include <algorithm>
#include <iterator>

namespace d3dref {
namespace {

// Enumerating the same index twice gives two different objects, so compare adapters by their
// description, not by pointer. The description is a copy, and the entry points read it back
// through adapterSetup.
class Adapter final : public Unknown<IDXGIAdapter1, IDXGIAdapter, IDXGIObject> {
public:
    Adapter(IDXGIFactory2* factory, const AdapterDesc& setup) : factory_(factory), setup_(setup) {}

    const AdapterDesc& setup() const { return setup_; }

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override { return factory_->QueryInterface(riid, ppParent); }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        // The older structure has no Flags member, so its fields are copied one by one, while
        // GetDesc1 can assign the whole structure.
        std::copy(std::begin(setup_.desc.Description), std::end(setup_.desc.Description), pDesc->Description);
        pDesc->VendorId = setup_.desc.VendorId;
        pDesc->DeviceId = setup_.desc.DeviceId;
        pDesc->SubSysId = setup_.desc.SubSysId;
        pDesc->Revision = setup_.desc.Revision;
        pDesc->DedicatedVideoMemory = setup_.desc.DedicatedVideoMemory;
        pDesc->DedicatedSystemMemory = setup_.desc.DedicatedSystemMemory;
        pDesc->SharedSystemMemory = setup_.desc.SharedSystemMemory;
        pDesc->AdapterLuid = setup_.desc.AdapterLuid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        *pDesc = setup_.desc;
        return S_OK;
    }

private:
    RefPtr<IDXGIFactory2> factory_;
    AdapterDesc setup_;
};

// Formats a window's back buffers can have.
bool isBackBufferFormat(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_B8G8R8A8_UNORM:
    case DXGI_FORMAT_R10G10B10A2_UNORM:
    case DXGI_FORMAT_R16G16B16A16_FLOAT: return true;
    default: return false;
    }
}

// Flip effects carry stricter rules in the checks below: at least two buffers, and a single sample
// per pixel when the chain is created.
bool isFlipModel(DXGI_SWAP_EFFECT effect) {
    return effect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || effect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
}

// A texture for the buffers of a swap chain of that description.
HRESULT createBackBuffer(ID3D11Device* device, const DXGI_SWAP_CHAIN_DESC1& desc, ID3D11Texture2D** texture) {
    // Back buffers can always be drawn to. Reading them in a shader needs the usage flag, as a
    // view of the texture would otherwise be refused.
    UINT bind = D3D11_BIND_RENDER_TARGET;
    if (desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) bind |= D3D11_BIND_SHADER_RESOURCE;
    // One mip level, one array slice, no CPU access and no misc flags.
    const D3D11_TEXTURE2D_DESC texDesc{desc.Width, desc.Height, 1, 1, desc.Format, desc.SampleDesc, D3D11_USAGE_DEFAULT, bind, 0, 0};
    return device->CreateTexture2D(&texDesc, nullptr, texture);
}

class SwapChain final : public SwapChainBase {
public:
    SwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer, const DXGI_SWAP_CHAIN_DESC1& desc, HWND window)
        : SwapChainBase(factory, window, desc), device_(device), backBuffer_(backBuffer) {}

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) override { return device_->QueryInterface(riid, ppDevice); }
    HRESULT STDMETHODCALLTYPE Present1(UINT SyncInterval, UINT PresentFlags, const DXGI_PRESENT_PARAMETERS* pPresentParameters) override {
        if (!pPresentParameters) return DXGI_ERROR_INVALID_CALL;
        // The rectangles are checked but not used: the call goes on as a plain Present, which
        // takes neither dirty rectangles nor a scroll area.
        if (pPresentParameters->DirtyRectsCount > 0 && !pPresentParameters->pDirtyRects) return DXGI_ERROR_INVALID_CALL;
        return Present(SyncInterval, PresentFlags);
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** ppSurface) override {
        if (!ppSurface) return E_INVALIDARG;
        *ppSurface = nullptr;
        // One texture stands for all buffers, so index 1 fails even when the description asks for
        // three. The output is already null by then.
        if (index != 0) return DXGI_ERROR_INVALID_CALL;
        return backBuffer_->QueryInterface(riid, ppSurface);
    }
    UINT STDMETHODCALLTYPE CurrentBufferIndex() override { return 0; }

private:
    ~SwapChain() override = default;

    // The format and count rules for a changed description. FLIP_DISCARD with one buffer is
    // refused, while DISCARD with one buffer passes.
    bool takesBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) const override {
        return desc.BufferCount <= 16 && (!isFlipModel(desc.SwapEffect) || desc.BufferCount >= 2) && isBackBufferFormat(desc.Format);
    }
    // Only the swap chain may still hold the buffer.
    bool buffersInUse() override {
        // COM has no call that reads a reference count, but Release returns what is left. A result
        // of 1 is the reference in backBuffer_; a caller still holding a texture from GetBuffer
        // makes it 2.
        backBuffer_->AddRef();
        return backBuffer_->Release() > 1;
    }
    HRESULT replaceBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) override {
        // The new texture is made before the old one is let go, so a failure leaves the swap chain
        // with its working buffer.
        ID3D11Texture2D* buffer = nullptr;
        if (const HRESULT hr = createBackBuffer(device_.get(), desc, &buffer); FAILED(hr)) return hr;
        // Takes over the creation reference without adding one, and releases the previous texture.
        // An extra reference here would make buffersInUse report true for good.
        backBuffer_ = RefPtr<ID3D11Texture2D>::adopt(buffer);
        return S_OK;
    }

    RefPtr<ID3D11Device> device_;
    RefPtr<ID3D11Texture2D> backBuffer_;
};

// The adapter list is fixed at construction, so an index means the same adapter for the factory's
// whole life.
class Factory final : public Unknown<IDXGIFactory2, IDXGIFactory1, IDXGIFactory, IDXGIObject> {
public:
    explicit Factory(std::vector<AdapterDesc> adapters) : adapters_(std::move(adapters)) {}

    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** ppParent) override {
        // A factory is the top of the DXGI object tree, so there is no parent to hand out.
        if (ppParent) *ppParent = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** ppAdapter) override {
        // Stays null when EnumAdapters1 fails, so the caller's pointer is cleared on that path
        // too. With no place to store it, a new adapter is released again instead of leaking.
        IDXGIAdapter1* adapter = nullptr;
        const HRESULT hr = EnumAdapters1(index, &adapter);
        if (ppAdapter) *ppAdapter = adapter;
        else if (adapter) adapter->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** ppAdapter) override {
        if (!ppAdapter) return E_INVALIDARG;
        *ppAdapter = nullptr;
        // Ends the usual enumeration loop: with two adapters, index 2 gives DXGI_ERROR_NOT_FOUND.
        if (index >= adapters_.size()) return DXGI_ERROR_NOT_FOUND;
        *ppAdapter = new Adapter(this, adapters_[index]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND WindowHandle, UINT Flags) override {
        // A bit outside the three known flags fails the call before the window record is touched.
        if (Flags & ~UINT{DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_PRINT_SCREEN}) return DXGI_ERROR_INVALID_CALL;
        // The flags replace those stored earlier, they are not merged. The call fails when
        // updateWindow returns false.
        return updateWindow(WindowHandle, [Flags](WindowRecord& record) { record.associationFlags = Flags; }) ? S_OK : DXGI_ERROR_INVALID_CALL;
    }
    BOOL STDMETHODCALLTYPE IsWindowedStereoEnabled() override { return FALSE; }

    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* pDevice, HWND hWnd, const DXGI_SWAP_CHAIN_DESC1* pDesc,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* pFullscreenDesc,
                                                     IDXGIOutput* pRestrictToOutput, IDXGISwapChain1** ppSwapChain) override {
        if (!ppSwapChain) return DXGI_ERROR_INVALID_CALL;
        *ppSwapChain = nullptr;
        // Full-screen descriptions and a restriction to one output are refused, not ignored.
        if (!pDevice || !pDesc || pFullscreenDesc || pRestrictToOutput) return DXGI_ERROR_INVALID_CALL;
        DXGI_SWAP_CHAIN_DESC1 desc = *pDesc;
        UINT clientWidth = 0, clientHeight = 0;
        if (!windowClientSize(hWnd, clientWidth, clientHeight)) return DXGI_ERROR_INVALID_CALL;
        // Each side is filled by itself: 800x0 in a client area of 1024x768 becomes 800x768. The
        // work is done on a copy, as the caller's description is const.
        if (desc.Width == 0) desc.Width = clientWidth;
        if (desc.Height == 0) desc.Height = clientHeight;
        const bool flip = isFlipModel(desc.SwapEffect);
        // A flip chain with one buffer fails on 1 < 2, and one with four samples fails on the
        // sample count. The other effects accept one buffer and more samples, though the texture
        // creation can still refuse the count.
        if (!isBackBufferFormat(desc.Format) || desc.Stereo || desc.BufferCount < (flip ? 2u : 1u) || desc.BufferCount > 16 ||
            desc.SampleDesc.Count < 1 || (flip && desc.SampleDesc.Count != 1) ||
            !(desc.BufferUsage & DXGI_USAGE_RENDER_TARGET_OUTPUT))
            return DXGI_ERROR_INVALID_CALL;
        ID3D12CommandQueue* queue = nullptr;
        if (SUCCEEDED(pDevice->QueryInterface(__uuidof(ID3D12CommandQueue), reinterpret_cast<void**>(&queue)))) {
            // Releases the reference that QueryInterface added, on each way out of this block.
            auto heldQueue = RefPtr<ID3D12CommandQueue>::adopt(queue);
            // A Direct3D 12 queue can present only with the flip model.
            if (!flip) return DXGI_ERROR_INVALID_CALL;
            // Asked only after the arguments have passed, so a refused call never reaches it.
            if (const HRESULT fault = takeFault(Call::CreateSwapChainForHwnd); FAILED(fault)) return fault;
            return d3d12::createSwapChain(this, queue, hWnd, desc, ppSwapChain);
        }
        ID3D11Device* device = nullptr;
        if (FAILED(pDevice->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(&device)))) return DXGI_ERROR_INVALID_CALL;
        auto held = RefPtr<ID3D11Device>::adopt(device);
        // Comes before the texture is made, so a failure here has nothing to undo beyond the held
        // device.
        if (const HRESULT fault = takeFault(Call::CreateSwapChainForHwnd); FAILED(fault)) return fault;
        ID3D11Texture2D* buffer = nullptr;
        if (const HRESULT hr = createBackBuffer(device, desc, &buffer); FAILED(hr)) return hr;
        // The swap chain takes its own reference and this one ends on return. That leaves a count
        // of 1, which buffersInUse relies on.
        auto backBuffer = RefPtr<ID3D11Texture2D>::adopt(buffer);
        *ppSwapChain = new SwapChain(this, device, backBuffer.get(), desc, hWnd);
        return S_OK;
    }

private:
    std::vector<AdapterDesc> adapters_;
};

} // namespace

bool resolveSize(HWND window, bool fullscreen, UINT& width, UINT& height) {
    // With both sides given the window is not looked at, so even an unknown one passes. On a false
    // return neither side has been changed.
    if (width != 0 && height != 0) return true;
    UINT fillWidth = 0, fillHeight = 0;
    if (fullscreen) {
        const RECT display = displayRect();
        fillWidth = static_cast<UINT>(display.right - display.left);
        fillHeight = static_cast<UINT>(display.bottom - display.top);
    } else if (!window || !windowClientSize(window, fillWidth, fillHeight)) {
        return false;
    }
    // A side the caller gave is kept, even when only the other one is filled.
    if (width == 0) width = fillWidth;
    if (height == 0) height = fillHeight;
    return true;
}

IDXGIFactory2* createFactory(std::vector<AdapterDesc> adapters) { return new Factory(std::move(adapters)); }

const AdapterDesc* adapterSetup(IDXGIAdapter* adapter) {
    // The cast also gives null for a null adapter, so callers need only one test. The returned
    // pointer points into the adapter and must not outlive it.
    const auto* ours = dynamic_cast<const Adapter*>(adapter);
    return ours ? &ours->setup() : nullptr;
}

// Skips the checks in CreateSwapChainForHwnd and takes the texture as given, so the caller must
// pass a description that matches it.
IDXGISwapChain1* createSwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer,
                                 const DXGI_SWAP_CHAIN_DESC1& desc, HWND window) {
    return new SwapChain(factory, device, backBuffer, desc, window);
}

} // namespace d3dref

#include "swap_chain12.h"

#include "device.h"
#include "dxgi_objects.h"
#include "system.h"

#include <atomic>
#include <vector>

namespace d3dref::d3d12 {
namespace {

class SwapChain12 final : public IDXGISwapChain1, public IDXGIReferenceSwapChainInspection {
public:
    SwapChain12(IDXGIFactory2* factory, ID3D12CommandQueue* queue, Device& device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc)
        : factory_(factory), queue_(queue), device_(&device), window_(window), desc_(desc) {}

    // Buffers of the current description; false (with nothing changed) when one cannot be made.
    HRESULT createBuffers() {
        std::vector<RefPtr<ID3D12Resource>> buffers;
        const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
        D3D12_RESOURCE_DESC texture{};
        texture.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        texture.Width = desc_.Width;
        texture.Height = desc_.Height;
        texture.DepthOrArraySize = 1;
        texture.MipLevels = 1;
        texture.Format = desc_.Format;
        texture.SampleDesc = {1, 0};
        texture.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        for (UINT i = 0; i < desc_.BufferCount; ++i) {
            ID3D12Resource* buffer = nullptr;
            const HRESULT hr = device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &texture, D3D12_RESOURCE_STATE_PRESENT, nullptr,
                                                                __uuidof(ID3D12Resource), reinterpret_cast<void**>(&buffer));
            if (FAILED(hr)) return hr;
            buffers.push_back(RefPtr<ID3D12Resource>::adopt(buffer));
        }
        buffers_ = std::move(buffers);
        current_ = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppObject) override {
        if (!ppObject) return E_POINTER;
        *ppObject = nullptr;
        if (isOneOf<IUnknown, IDXGISwapChain1, IDXGISwapChain, IDXGIDeviceSubObject, IDXGIObject>(riid))
            *ppObject = static_cast<IDXGISwapChain1*>(this);
        else if (riid == __uuidof(IDXGIReferenceSwapChainInspection))
            *ppObject = static_cast<IDXGIReferenceSwapChainInspection*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override { return factory_->QueryInterface(riid, ppParent); }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) override { return queue_->QueryInterface(riid, ppDevice); }

    HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) override {
        if (SyncInterval > 4) return DXGI_ERROR_INVALID_CALL;
        if (const HRESULT fault = takeFault(Call::Present1); FAILED(fault)) return fault;
        // The queue presents after the work submitted before: the buffer must then be in the
        // present state.
        RefPtr<ID3D12Resource> buffer = buffers_[current_];
        device_->submit([buffer, index = current_]() {
            auto* resource = implOf<Resource>(buffer.get());
            if (resource->state(0) != D3D12_RESOURCE_STATE_PRESENT)
                resource->device().report("Present: swap-chain buffer " + std::to_string(index) + " is in state " + stateName(resource->state(0)) +
                                          ", not PRESENT");
        });
        current_ = (current_ + 1) % desc_.BufferCount;
        ++presents_;
        lastSyncInterval_ = SyncInterval;
        lastFlags_ = Flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Present1(UINT SyncInterval, UINT PresentFlags, const DXGI_PRESENT_PARAMETERS* pPresentParameters) override {
        if (!pPresentParameters) return DXGI_ERROR_INVALID_CALL;
        return Present(SyncInterval, PresentFlags);
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** ppSurface) override {
        if (!ppSurface) return E_INVALIDARG;
        *ppSurface = nullptr;
        if (index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
        return buffers_[index]->QueryInterface(riid, ppSurface);
    }
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL Fullscreen, IDXGIOutput* pTarget) override {
        if (pTarget) return DXGI_ERROR_INVALID_CALL;
        fullscreen_ = Fullscreen != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFullscreenState(BOOL* pFullscreen, IDXGIOutput** ppTarget) override {
        if (pFullscreen) *pFullscreen = fullscreen_;
        if (ppTarget) *ppTarget = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* pCount) override {
        if (!pCount) return E_INVALIDARG;
        *pCount = presents_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat, UINT SwapChainFlags) override {
        const DXGI_SWAP_CHAIN_DESC1 previous = desc_;
        DXGI_SWAP_CHAIN_DESC1 desc = desc_;
        if (BufferCount > 0) desc.BufferCount = BufferCount;
        if (NewFormat != DXGI_FORMAT_UNKNOWN) desc.Format = NewFormat;
        desc.Flags = SwapChainFlags;
        if (desc.BufferCount < 2 || desc.BufferCount > 16) return DXGI_ERROR_INVALID_CALL;
        if (!resolveSize(window_, fullscreen_, Width, Height)) return DXGI_ERROR_INVALID_CALL;
        desc.Width = Width;
        desc.Height = Height;
        // Only the swap chain may still hold its buffers.
        for (const auto& buffer : buffers_) {
            buffer->AddRef();
            if (buffer->Release() > 1) {
                device_->report("ResizeBuffers: a swap-chain buffer is still referenced");
                return DXGI_ERROR_INVALID_CALL;
            }
        }
        if (const HRESULT fault = takeFault(Call::ResizeBuffers); FAILED(fault)) return fault;
        desc_ = desc;
        if (const HRESULT hr = createBuffers(); FAILED(hr)) {
            desc_ = previous;
            return hr;
        }
        ++resizes_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        *pDesc = desc_;
        return S_OK;
    }

    HWND STDMETHODCALLTYPE Window() override { return window_; }
    UINT STDMETHODCALLTYPE LastSyncInterval() override { return lastSyncInterval_; }
    UINT STDMETHODCALLTYPE LastPresentFlags() override { return lastFlags_; }
    UINT STDMETHODCALLTYPE ResizeCount() override { return resizes_; }
    UINT STDMETHODCALLTYPE CurrentBufferIndex() override { return current_; }

private:
    ~SwapChain12() = default;

    std::atomic<ULONG> refs_{1};
    RefPtr<IDXGIFactory2> factory_;
    RefPtr<ID3D12CommandQueue> queue_;
    Device* device_;  // kept alive by the queue
    HWND window_;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    std::vector<RefPtr<ID3D12Resource>> buffers_;
    UINT current_ = 0;
    bool fullscreen_ = false;
    UINT presents_ = 0, lastSyncInterval_ = 0, lastFlags_ = 0, resizes_ = 0;
};

} // namespace

HRESULT createSwapChain(IDXGIFactory2* factory, ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc, IDXGISwapChain1** swapChain) {
    auto* ours = implOf<ObjectBase>(queue);
    if (!ours) return DXGI_ERROR_INVALID_CALL;
    auto* chain = new SwapChain12(factory, queue, ours->device(), window, desc);
    if (const HRESULT hr = chain->createBuffers(); FAILED(hr)) {
        chain->Release();
        return hr;
    }
    *swapChain = chain;
    return S_OK;
}

} // namespace d3dref::d3d12

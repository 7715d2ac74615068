/*
 * Implements a swap chain over a D3D12 command queue, with committed render-target textures as its
 * buffers. createSwapChain builds the object and fills it through replaceBuffers before handing it
 * out. Presenting submits a state check for the current buffer to the device and then moves the
 * index on, wrapping at the buffer count. The queue reference held by the chain also keeps the
 * device pointer valid.
 */
#include "swap_chain12.h"

#include "device.h"
#include "swap_chain_base.h"

#include <vector>

namespace d3dref::d3d12 {
namespace {

class SwapChain12 final : public SwapChainBase {
public:
    SwapChain12(IDXGIFactory2* factory, ID3D12CommandQueue* queue, Device& device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc)
        : SwapChainBase(factory, window, desc), queue_(queue), device_(&device) {}

    // Buffers of the description; on failure the old ones stay.
    HRESULT replaceBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) override {
        // New textures gather in a local vector, so an early return releases those already made
        // and leaves buffers_ untouched.
        std::vector<RefPtr<ID3D12Resource>> buffers;
        const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
        D3D12_RESOURCE_DESC texture{};
        texture.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        texture.Width = desc.Width;
        texture.Height = desc.Height;
        texture.DepthOrArraySize = 1;
        texture.MipLevels = 1;
        texture.Format = desc.Format;
        texture.SampleDesc = {1, 0};
        texture.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        for (UINT i = 0; i < desc.BufferCount; ++i) {
            ID3D12Resource* buffer = nullptr;
            const HRESULT hr = device_->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &texture, D3D12_RESOURCE_STATE_PRESENT, nullptr,
                                                                __uuidof(ID3D12Resource), reinterpret_cast<void**>(&buffer));
            if (FAILED(hr)) return hr;
            // Takes over the reference that creation returned. An additional one would make
            // buffersInUse see every buffer as still held.
            buffers.push_back(RefPtr<ID3D12Resource>::adopt(buffer));
        }
        buffers_ = std::move(buffers);
        // The new set may be smaller than the old one, so the old index could lie outside it.
        current_ = 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) override { return queue_->QueryInterface(riid, ppDevice); }
    HRESULT STDMETHODCALLTYPE Present1(UINT SyncInterval, UINT PresentFlags, const DXGI_PRESENT_PARAMETERS* pPresentParameters) override {
        // The parameters must be present, but their contents are not used: the call continues as a
        // plain Present.
        if (!pPresentParameters) return DXGI_ERROR_INVALID_CALL;
        return Present(SyncInterval, PresentFlags);
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** ppSurface) override {
        if (!ppSurface) return E_INVALIDARG;
        *ppSurface = nullptr;
        if (index >= buffers_.size()) return DXGI_ERROR_INVALID_CALL;
        return buffers_[index]->QueryInterface(riid, ppSurface);
    }
    UINT STDMETHODCALLTYPE CurrentBufferIndex() override { return current_; }

private:
    ~SwapChain12() override = default;

    // The queue presents after the work submitted before: the buffer must then be in the present
    // state.
    void presentBuffer() override {
        RefPtr<ID3D12Resource> buffer = buffers_[current_];
        // Buffer and index are captured by value because current_ moves on right after the submit;
        // the captured reference also keeps the texture alive until the check has run.
        device_->submit([buffer, index = current_]() {
            auto* resource = implOf<Resource>(buffer.get());
            if (resource->state(0) != D3D12_RESOURCE_STATE_PRESENT)
                resource->device().report("Present: swap-chain buffer " + std::to_string(index) + " is in state " + stateName(resource->state(0)) +
                                          ", not PRESENT");
        });
        // With 3 buffers the index goes 0, 1, 2, 0.
        current_ = (current_ + 1) % desc().BufferCount;
    }
    bool takesBuffers(const DXGI_SWAP_CHAIN_DESC1& desc) const override { return desc.BufferCount >= 2 && desc.BufferCount <= 16; }
    // Only the swap chain may still hold its buffers.
    bool buffersInUse() override {
        for (const auto& buffer : buffers_) {
            // Release returns the count that remains, so this pair reads the reference count
            // without changing it. A result of 1 is the chain's own reference.
            buffer->AddRef();
            if (buffer->Release() > 1) {
                device_->report("ResizeBuffers: a swap-chain buffer is still referenced");
                return true;
            }
        }
        return false;
    }

    RefPtr<ID3D12CommandQueue> queue_;
    Device* device_;  // kept alive by the queue
    std::vector<RefPtr<ID3D12Resource>> buffers_;
    UINT current_ = 0;
};

} // namespace

HRESULT createSwapChain(IDXGIFactory2* factory, ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc, IDXGISwapChain1** swapChain) {
    // A queue that does not resolve to this layer's own object is refused, since its device is
    // needed below.
    auto* ours = implOf<ObjectBase>(queue);
    if (!ours) return DXGI_ERROR_INVALID_CALL;
    auto* chain = new SwapChain12(factory, queue, ours->device(), window, desc);
    if (const HRESULT hr = chain->replaceBuffers(desc); FAILED(hr)) {
        // The destructor is private, so a half-built chain is destroyed by dropping its reference.
        // The output pointer is not written on this path.
        chain->Release();
        return hr;
    }
    *swapChain = chain;
    return S_OK;
}

} // namespace d3dref::d3d12

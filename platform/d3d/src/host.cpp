/*
 * Builds a complete rendering setup on the software reference device: a device with its immediate
 * context, one back buffer with a render-target view, and a swap chain around that buffer.
 * Host::create checks the description first, then makes each object from the ones before it, so
 * its steps cannot be reordered. The Host collects raw references along the way, and its
 * destructor gives them back both after normal use and when creation stops half way.
 */
#include <d3dref/host.h>

#include "device.h"
#include "dxgi_objects.h"

#include <cwchar>

namespace d3dref {
namespace {

bool isFeatureLevel(D3D_FEATURE_LEVEL level) {
    switch (level) {
    case D3D_FEATURE_LEVEL_9_1:
    case D3D_FEATURE_LEVEL_9_2:
    case D3D_FEATURE_LEVEL_9_3:
    case D3D_FEATURE_LEVEL_10_0:
    case D3D_FEATURE_LEVEL_10_1:
    case D3D_FEATURE_LEVEL_11_0:
    case D3D_FEATURE_LEVEL_11_1: return true;
    default: return false;
    }
}

} // namespace

DXGI_ADAPTER_DESC1 HostDesc::defaultAdapterDesc() {
    DXGI_ADAPTER_DESC1 desc{};
    // Copies at most 127 characters because wcsncpy adds no terminator when it fills its count;
    // the last of the 128 keeps the zero from the initialiser.
    std::wcsncpy(desc.Description, L"Vantrel Reference Adapter", 127);
    desc.DedicatedVideoMemory = SIZE_T{1} << 30;
    desc.SharedSystemMemory = SIZE_T{2} << 30;
    desc.Flags = DXGI_ADAPTER_FLAG_SOFTWARE;
    return desc;
}

// Members can still be null here, since create drops a half-built Host when the back buffer or its
// view fails.
Host::~Host() {
    for (IUnknown* object : {static_cast<IUnknown*>(backBufferView_), static_cast<IUnknown*>(backBuffer_),
                             static_cast<IUnknown*>(swapChain_), static_cast<IUnknown*>(context_),
                             static_cast<IUnknown*>(device_)})
        if (object) object->Release();
}

std::unique_ptr<Host> Host::create(const HostDesc& desc, HRESULT* result) {
    auto fail = [result](HRESULT hr) {
        if (result) *result = hr;
        return std::unique_ptr<Host>();
    };
    const bool formatOk = desc.backBufferFormat == DXGI_FORMAT_R8G8B8A8_UNORM || desc.backBufferFormat == DXGI_FORMAT_B8G8R8A8_UNORM;
    // These checks run before any object exists, so nothing needs undoing. The limit itself is
    // allowed: a side of 16384 passes, 16385 gives E_INVALIDARG.
    if (desc.width == 0 || desc.height == 0 || desc.width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION ||
        desc.height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || !formatOk || !isFeatureLevel(desc.featureLevel))
        return fail(E_INVALIDARG);

    AdapterDesc hostAdapter;
    hostAdapter.desc = desc.adapter;
    auto factory = RefPtr<IDXGIFactory2>::adopt(createFactory({hostAdapter}));
    IDXGIAdapter1* adapterOut = nullptr;
    factory->EnumAdapters1(0, &adapterOut);
    auto adapter = RefPtr<IDXGIAdapter1>::adopt(adapterOut);

    std::unique_ptr<Host> host(new Host);
    host->device_ = new Device(adapter.get(), desc.featureLevel, desc.creationFlags);
    host->device_->GetImmediateContext1(&host->context_);

    const D3D11_TEXTURE2D_DESC backBuffer{desc.width, desc.height, 1, 1, desc.backBufferFormat, {1, 0},
                                          D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    HRESULT hr = host->device_->CreateTexture2D(&backBuffer, nullptr, &host->backBuffer_);
    if (SUCCEEDED(hr)) hr = host->device_->CreateRenderTargetView(host->backBuffer_, nullptr, &host->backBufferView_);
    if (FAILED(hr)) return fail(hr);

    // Flip-model swap effects require at least two buffers and no multisampling, hence the count
    // of 2 and the sample description {1, 0}.
    const DXGI_SWAP_CHAIN_DESC1 chain{desc.width, desc.height, desc.backBufferFormat, FALSE, {1, 0},
                                      DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_BACK_BUFFER, 2, DXGI_SCALING_STRETCH,
                                      DXGI_SWAP_EFFECT_FLIP_DISCARD, DXGI_ALPHA_MODE_IGNORE, 0};
    host->swapChain_ = createSwapChain(factory.get(), host->device_, host->backBuffer_, chain);
    if (result) *result = S_OK;
    return host;
}

} // namespace d3dref

#include "dxgi_objects.h"

#include <algorithm>
#include <iterator>

namespace d3dref {
namespace {

class Adapter final : public Unknown<IDXGIAdapter1, IDXGIAdapter, IDXGIObject> {
public:
    Adapter(IDXGIFactory2* factory, const TestAdapter& setup) : factory_(factory), setup_(setup), desc_(setup.desc) {}

    const TestAdapter& setup() const { return setup_; }

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override { return factory_->QueryInterface(riid, ppParent); }
    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        std::copy(std::begin(desc_.Description), std::end(desc_.Description), pDesc->Description);
        pDesc->VendorId = desc_.VendorId;
        pDesc->DeviceId = desc_.DeviceId;
        pDesc->SubSysId = desc_.SubSysId;
        pDesc->Revision = desc_.Revision;
        pDesc->DedicatedVideoMemory = desc_.DedicatedVideoMemory;
        pDesc->DedicatedSystemMemory = desc_.DedicatedSystemMemory;
        pDesc->SharedSystemMemory = desc_.SharedSystemMemory;
        pDesc->AdapterLuid = desc_.AdapterLuid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        *pDesc = desc_;
        return S_OK;
    }

private:
    RefPtr<IDXGIFactory2> factory_;
    TestAdapter setup_;
    DXGI_ADAPTER_DESC1 desc_;
};

class Factory final : public Unknown<IDXGIFactory2, IDXGIFactory1, IDXGIFactory, IDXGIObject> {
public:
    explicit Factory(std::vector<TestAdapter> adapters) : adapters_(std::move(adapters)) {}

    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** ppParent) override {
        if (ppParent) *ppParent = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** ppAdapter) override {
        IDXGIAdapter1* adapter = nullptr;
        const HRESULT hr = EnumAdapters1(index, &adapter);
        if (ppAdapter) *ppAdapter = adapter;
        else if (adapter) adapter->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** ppAdapter) override {
        if (!ppAdapter) return E_INVALIDARG;
        *ppAdapter = nullptr;
        if (index >= adapters_.size()) return DXGI_ERROR_NOT_FOUND;
        *ppAdapter = new Adapter(this, adapters_[index]);
        return S_OK;
    }
    BOOL STDMETHODCALLTYPE IsWindowedStereoEnabled() override { return FALSE; }

private:
    std::vector<TestAdapter> adapters_;
};

class SwapChain final : public Unknown<IDXGISwapChain1, IDXGISwapChain, IDXGIDeviceSubObject, IDXGIObject> {
public:
    SwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer, const DXGI_SWAP_CHAIN_DESC1& desc)
        : factory_(factory), device_(device), backBuffer_(backBuffer), desc_(desc) {}

    HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) override { return factory_->QueryInterface(riid, ppParent); }
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** ppDevice) override { return device_->QueryInterface(riid, ppDevice); }
    HRESULT STDMETHODCALLTYPE Present(UINT, UINT) override {
        ++presents_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** ppSurface) override {
        if (!ppSurface) return E_INVALIDARG;
        *ppSurface = nullptr;
        if (index != 0) return DXGI_ERROR_INVALID_CALL;
        return backBuffer_->QueryInterface(riid, ppSurface);
    }
    HRESULT STDMETHODCALLTYPE GetLastPresentCount(UINT* pCount) override {
        if (!pCount) return E_INVALIDARG;
        *pCount = presents_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        *pDesc = desc_;
        return S_OK;
    }

private:
    RefPtr<IDXGIFactory2> factory_;
    RefPtr<ID3D11Device> device_;
    RefPtr<ID3D11Texture2D> backBuffer_;
    DXGI_SWAP_CHAIN_DESC1 desc_;
    UINT presents_ = 0;
};

} // namespace

IDXGIFactory2* createFactory(std::vector<TestAdapter> adapters) { return new Factory(std::move(adapters)); }

const TestAdapter* adapterSetup(IDXGIAdapter* adapter) {
    const auto* ours = dynamic_cast<const Adapter*>(adapter);
    return ours ? &ours->setup() : nullptr;
}

IDXGISwapChain1* createSwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer,
                                 const DXGI_SWAP_CHAIN_DESC1& desc) {
    return new SwapChain(factory, device, backBuffer, desc);
}

} // namespace d3dref

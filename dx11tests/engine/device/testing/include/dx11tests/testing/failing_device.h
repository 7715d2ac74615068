/*
 * Counts the texture and view creations made through it and answers the chosen one itself, without
 * the wrapped device seeing the call. A test sets the index with failAt, which also restarts the
 * count, runs the code that creates resources, and can then read how many creations were
 * attempted. Textures and views share one counter, so the order in which the code creates them
 * decides which one fails. The other creations and the capability queries pass through uncounted.
 */
#pragma once
// A device that forwards to another device but refuses one chosen texture or view creation; for
// the failure paths the reference device cannot reach (it refuses a size for every texture
// alike). Serve it through a SubstituteContext. The device it forwards to is borrowed.

#include <d3d11.h>

namespace dx11testing {

// The counter is a plain int without a lock, so creations have to come from one thread at a time
// for the chosen index to mean anything.
class FailingDevice : public ID3D11Device {
public:
    // The pointer is stored without AddRef and used without a null check, so it must be a live
    // device. Until failAt is called nothing is refused.
    explicit FailingDevice(ID3D11Device* device) : device_(device) {}

    // Creation n (counted from 0 over textures and views) answers E_OUTOFMEMORY; -1 for none.
    void failAt(int creation) {
        // The index counts from this call, not from the object's construction: after failAt(2) the
        // next two creations pass, the third is refused and the fourth passes again. Without the
        // restart, an index below the number already made would not be reached.
        failAt_ = creation;
        creations_ = 0;
    }
    // Counts attempts, including the refused one and those the wrapped device itself failed. A run
    // after failAt(-1) gives the total N, and a test can then repeat it with failAt(0) to failAt(N
    // - 1) to fail each creation in turn.
    int creations() const { return creations_; }

    // An interface obtained here comes from the wrapped device, so creations made through it
    // bypass the count.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return device_->QueryInterface(riid, object);
    }
    // Reference counting is switched off: the owner decides the lifetime, and a Release by the
    // code under test neither deletes this object nor touches the wrapped device's count.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Not counted, so a buffer created between two textures does not shift their indices.
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D11_BUFFER_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                                           ID3D11Buffer** o) override {
        return device_->CreateBuffer(d, i, o);
    }
    HRESULT STDMETHODCALLTYPE CreateTexture1D(const D3D11_TEXTURE1D_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                                              ID3D11Texture1D** o) override {
        // The counter moves before anything is forwarded. On refusal the out pointer is left as
        // the caller had it, so the caller has to go by the HRESULT.
        return refused() ? E_OUTOFMEMORY : device_->CreateTexture1D(d, i, o);
    }
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                                              ID3D11Texture2D** o) override {
        return refused() ? E_OUTOFMEMORY : device_->CreateTexture2D(d, i, o);
    }
    HRESULT STDMETHODCALLTYPE CreateTexture3D(const D3D11_TEXTURE3D_DESC* d, const D3D11_SUBRESOURCE_DATA* i,
                                              ID3D11Texture3D** o) override {
        return refused() ? E_OUTOFMEMORY : device_->CreateTexture3D(d, i, o);
    }
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D11Resource* r, const D3D11_SHADER_RESOURCE_VIEW_DESC* d,
                                                       ID3D11ShaderResourceView** o) override {
        // Views continue the texture count. For a texture followed by its view, failAt(0) refuses
        // the texture, while failAt(1) refuses the view when the texture already exists and has to
        // be released.
        return refused() ? E_OUTOFMEMORY : device_->CreateShaderResourceView(r, d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D11Resource* r, const D3D11_UNORDERED_ACCESS_VIEW_DESC* d,
                                                        ID3D11UnorderedAccessView** o) override {
        return refused() ? E_OUTOFMEMORY : device_->CreateUnorderedAccessView(r, d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D11Resource* r, const D3D11_RENDER_TARGET_VIEW_DESC* d,
                                                     ID3D11RenderTargetView** o) override {
        return refused() ? E_OUTOFMEMORY : device_->CreateRenderTargetView(r, d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D11Resource* r, const D3D11_DEPTH_STENCIL_VIEW_DESC* d,
                                                     ID3D11DepthStencilView** o) override {
        // With a colour texture, its view, a depth texture and its view created in that order,
        // failAt(3) refuses this call after three objects were made.
        return refused() ? E_OUTOFMEMORY : device_->CreateDepthStencilView(r, d, o);
    }
    // Input layouts, shaders, state objects and queries stay out of the count, like buffers.
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* e, UINT n, const void* c, SIZE_T s,
                                                ID3D11InputLayout** o) override {
        return device_->CreateInputLayout(e, n, c, s, o);
    }
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const void* c, SIZE_T s, ID3D11ClassLinkage* l,
                                                 ID3D11VertexShader** o) override {
        return device_->CreateVertexShader(c, s, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreateGeometryShader(const void* c, SIZE_T s, ID3D11ClassLinkage* l,
                                                   ID3D11GeometryShader** o) override {
        return device_->CreateGeometryShader(c, s, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreateGeometryShaderWithStreamOutput(const void* c, SIZE_T s,
                                                                   const D3D11_SO_DECLARATION_ENTRY* d, UINT n,
                                                                   const UINT* strides, UINT strideCount, UINT stream,
                                                                   ID3D11ClassLinkage* l,
                                                                   ID3D11GeometryShader** o) override {
        return device_->CreateGeometryShaderWithStreamOutput(c, s, d, n, strides, strideCount, stream, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreateHullShader(const void* c, SIZE_T s, ID3D11ClassLinkage* l,
                                               ID3D11HullShader** o) override {
        return device_->CreateHullShader(c, s, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreateDomainShader(const void* c, SIZE_T s, ID3D11ClassLinkage* l,
                                                 ID3D11DomainShader** o) override {
        return device_->CreateDomainShader(c, s, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const void* c, SIZE_T s, ID3D11ClassLinkage* l,
                                                ID3D11PixelShader** o) override {
        return device_->CreatePixelShader(c, s, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreateComputeShader(const void* c, SIZE_T s, ID3D11ClassLinkage* l,
                                                  ID3D11ComputeShader** o) override {
        return device_->CreateComputeShader(c, s, l, o);
    }
    HRESULT STDMETHODCALLTYPE CreateBlendState(const D3D11_BLEND_DESC* d, ID3D11BlendState** o) override {
        return device_->CreateBlendState(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* d,
                                                      ID3D11DepthStencilState** o) override {
        return device_->CreateDepthStencilState(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateRasterizerState(const D3D11_RASTERIZER_DESC* d,
                                                    ID3D11RasterizerState** o) override {
        return device_->CreateRasterizerState(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateSamplerState(const D3D11_SAMPLER_DESC* d, ID3D11SamplerState** o) override {
        return device_->CreateSamplerState(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreateQuery(const D3D11_QUERY_DESC* d, ID3D11Query** o) override {
        return device_->CreateQuery(d, o);
    }
    HRESULT STDMETHODCALLTYPE CreatePredicate(const D3D11_QUERY_DESC* d, ID3D11Predicate** o) override {
        return device_->CreatePredicate(d, o);
    }
    // Answered by the wrapped device, so code that chooses a sample count takes the same path as
    // it would without the wrapper.
    HRESULT STDMETHODCALLTYPE CheckMultisampleQualityLevels(DXGI_FORMAT f, UINT n, UINT* o) override {
        return device_->CheckMultisampleQualityLevels(f, n, o);
    }
    D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() override { return device_->GetFeatureLevel(); }
    UINT STDMETHODCALLTYPE GetCreationFlags() override { return device_->GetCreationFlags(); }
    // Hands out the wrapped device's own context; drawing does not pass through this class.
    void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** o) override { device_->GetImmediateContext(o); }
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D11_FEATURE f, void* d, UINT s) override {
        return device_->CheckFeatureSupport(f, d, s);
    }

private:
    // Compares the old count, then increments it whether or not it matched, so each creation must
    // call this exactly once. With failAt_ at 1 the calls compare 0, 1 and 2, and the second is
    // refused.
    bool refused() { return creations_++ == failAt_; }

    ID3D11Device* device_;
    // The count starts at 0 and goes up, so -1 matches no creation.
    int failAt_ = -1;
    // Attempts since the last failAt, which is also the index of the next creation.
    int creations_ = 0;
};

} // namespace dx11testing

/*
 * Implements every state setter as a round trip through the context: read the bound object of one
 * kind, copy its description, edit the copy, create an object from it and bind that. The templates
 * changeBlend, changeDepthStencil and changeRasterizer hold this sequence, and the public setters
 * only pass them the edit as a lambda. Push and Pop move whole bindings instead: the references
 * added by the Get calls stay with the record until Pop or the destructor releases them. Viewport
 * 0 is a plain value, so it is read, edited and set without any object.
 */
#include "dx11tests/d3d_state_stack.h"

#include <memory>

#include "dx11tests/device_access.h"

namespace {

D3D11_BLEND_DESC makeDefaultBlendDesc() {
    D3D11_BLEND_DESC desc{};
    desc.AlphaToCoverageEnable = FALSE;
    desc.IndependentBlendEnable = FALSE;
    // All eight entries get valid values, although Direct3D reads only entry 0 while
    // IndependentBlendEnable is FALSE.
    for (auto& target : desc.RenderTarget) {
        target.BlendEnable = FALSE;
        target.SrcBlend = D3D11_BLEND_ONE;
        target.DestBlend = D3D11_BLEND_ZERO;
        target.BlendOp = D3D11_BLEND_OP_ADD;
        target.SrcBlendAlpha = D3D11_BLEND_ONE;
        target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    return desc;
}

D3D11_DEPTH_STENCIL_DESC makeDefaultDepthStencilDesc() {
    // Keep on every outcome with a comparison that always passes: switching StencilEnable on over
    // these defaults rejects no pixel and leaves the stencil buffer unchanged.
    const D3D11_DEPTH_STENCILOP_DESC face{D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                          D3D11_COMPARISON_ALWAYS};
    D3D11_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = TRUE;
    desc.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    desc.DepthFunc = D3D11_COMPARISON_LESS;
    desc.StencilEnable = FALSE;
    desc.StencilReadMask = D3D11_DEFAULT_STENCIL_READ_MASK;
    desc.StencilWriteMask = D3D11_DEFAULT_STENCIL_WRITE_MASK;
    desc.FrontFace = face;
    desc.BackFace = face;
    return desc;
}

D3D11_RASTERIZER_DESC makeDefaultRasterizerDesc() {
    // Zero is no valid FillMode or CullMode, so the zeroed description could not be used without
    // the assignments below.
    D3D11_RASTERIZER_DESC desc{};
    desc.FillMode = D3D11_FILL_SOLID;
    desc.CullMode = D3D11_CULL_BACK;
    desc.FrontCounterClockwise = FALSE;
    desc.DepthBias = 0;
    desc.DepthBiasClamp = 0.0f;
    desc.SlopeScaledDepthBias = 0.0f;
    desc.DepthClipEnable = TRUE;
    desc.ScissorEnable = FALSE;
    desc.MultisampleEnable = FALSE;
    desc.AntialiasedLineEnable = FALSE;
    return desc;
}

// Owns the installed stack. One still installed at exit is destroyed with the other statics and
// releases its saved states only then; Install(nullptr) does it earlier.
std::unique_ptr<D3DStateStack> currentStack;

// Accepts null, which the Get calls return when nothing is bound, and nulls the pointer so that a
// second call does nothing.
template <class T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The bound object's description, or the default one when nothing is bound; the query's
// reference is released.
template <class State, class Desc>
Desc boundDesc(State* bound, const Desc& fallback) {
    if (!bound) return fallback;
    Desc desc;
    bound->GetDesc(&desc);
    // Uses up the caller's reference, so the change functions must not touch `bound` after this
    // call. The copied description no longer depends on the object.
    bound->Release();
    return desc;
}

// Steps 1 to 5 of every blend setter: the change is applied to render target 0's description.
template <class Change>
void changeBlend(Change change) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11BlendState* bound = nullptr;
    float factor[4] = {};
    UINT sampleMask = 0;
    context->OMGetBlendState(&bound, factor, &sampleMask);
    D3D11_BLEND_DESC desc = boundDesc(bound, DefaultBlendDesc());
    // With IndependentBlendEnable FALSE this entry governs all render targets; with it TRUE the
    // other seven keep their own settings.
    change(desc.RenderTarget[0]);
    ID3D11BlendState* created = nullptr;
    // Leaving before the Set call is what keeps the previous binding when the device rejects the
    // description.
    if (FAILED(ORQ::GetD3DDevice()->CreateBlendState(&desc, &created)) || !created) return;
    // Object, factor and mask are set together, so the values read above must be passed back; a
    // null factor would mean (1, 1, 1, 1).
    context->OMSetBlendState(created, factor, sampleMask);
    // The context now holds its own reference. Without this release each setter call would leak
    // one.
    created->Release();
}

// Same sequence as changeBlend; the stencil reference is carried along because the Set call
// replaces it together with the object.
template <class Change>
void changeDepthStencil(Change change) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11DepthStencilState* bound = nullptr;
    UINT stencilRef = 0;
    context->OMGetDepthStencilState(&bound, &stencilRef);
    D3D11_DEPTH_STENCIL_DESC desc = boundDesc(bound, DefaultDepthStencilDesc());
    change(desc);
    ID3D11DepthStencilState* created = nullptr;
    if (FAILED(ORQ::GetD3DDevice()->CreateDepthStencilState(&desc, &created)) || !created) return;
    context->OMSetDepthStencilState(created, stencilRef);
    created->Release();
}

// Same sequence again, but a rasterizer state has no extra values that need carrying over.
template <class Change>
void changeRasterizer(Change change) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11RasterizerState* bound = nullptr;
    context->RSGetState(&bound);
    D3D11_RASTERIZER_DESC desc = boundDesc(bound, DefaultRasterizerDesc());
    change(desc);
    ID3D11RasterizerState* created = nullptr;
    if (FAILED(ORQ::GetD3DDevice()->CreateRasterizerState(&desc, &created)) || !created) return;
    context->RSSetState(created);
    created->Release();
}

// Viewport 0 as bound; all zero when none is.
D3D11_VIEWPORT boundViewport() {
    D3D11_VIEWPORT viewport{};
    // The count is the array's capacity on input: with 1, only viewport 0 is written even when
    // more are bound.
    UINT count = 1;
    ORQ::GetD3DContext()->RSGetViewports(&count, &viewport);
    return viewport;
}

} // namespace

// Built on first use, so that descriptions made during static initialisation elsewhere see them.
const D3D11_BLEND_DESC& DefaultBlendDesc() {
    static const D3D11_BLEND_DESC desc = makeDefaultBlendDesc();
    return desc;
}
const D3D11_DEPTH_STENCIL_DESC& DefaultDepthStencilDesc() {
    static const D3D11_DEPTH_STENCIL_DESC desc = makeDefaultDepthStencilDesc();
    return desc;
}
const D3D11_RASTERIZER_DESC& DefaultRasterizerDesc() {
    static const D3D11_RASTERIZER_DESC desc = makeDefaultRasterizerDesc();
    return desc;
}

// The queries supply what the Set calls need beside the new values. A factor of 0.5 with mask 0x0F
// and reference 7 becomes factor 0, mask 0x0F and reference 1. Null objects are bound again as
// null, which selects the default state.
D3DStateStack::D3DStateStack() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ID3D11BlendState* blend = nullptr;
    float ignoredFactor[4] = {};
    UINT sampleMask = 0;
    context->OMGetBlendState(&blend, ignoredFactor, &sampleMask);
    const float zeroFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    context->OMSetBlendState(blend, zeroFactor, sampleMask);
    release(blend);

    ID3D11DepthStencilState* depthStencil = nullptr;
    UINT ignoredRef = 0;
    context->OMGetDepthStencilState(&depthStencil, &ignoredRef);
    context->OMSetDepthStencilState(depthStencil, 1);
    release(depthStencil);
}

// Touches only the saved objects, never the context, so the current bindings stay as they are.
D3DStateStack::~D3DStateStack() {
    for (D3DSavedState& record : records_) {
        release(record.blendState);
        release(record.depthStencilState);
        release(record.rasterizerState);
    }
}

D3DStateStack* D3DStateStack::Instance() { return currentStack.get(); }

void D3DStateStack::Install(D3DStateStack* stack) {
    // reset() with the pointer it already owns would delete the stack and keep a dangling pointer.
    if (stack == currentStack.get()) return;
    currentStack.reset(stack);
}

void D3DStateStack::Push() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    D3DSavedState record;
    context->OMGetBlendState(&record.blendState, record.blendFactor, &record.sampleMask);
    context->OMGetDepthStencilState(&record.depthStencilState, &record.stencilRef);
    context->RSGetState(&record.rasterizerState);
    record.viewport = boundViewport();
    // The record is copied with its raw pointers and has no destructor, so the references pass to
    // the stored copy without AddRef or Release.
    records_.push_back(record);
}

void D3DStateStack::PushState(const D3DStateDesc& desc) {
    // Saving comes first and does not depend on the creations below, so each PushState needs
    // exactly one Pop even when a state could not be created.
    Push();
    ID3D11Device* device = ORQ::GetD3DDevice();
    ID3D11DeviceContext* context = ORQ::GetD3DContext();

    ID3D11BlendState* blend = nullptr;
    if (SUCCEEDED(device->CreateBlendState(&desc.blend, &blend)) && blend) {
        context->OMSetBlendState(blend, desc.blendFactor, desc.sampleMask);
        blend->Release();
    }
    ID3D11DepthStencilState* depthStencil = nullptr;
    if (SUCCEEDED(device->CreateDepthStencilState(&desc.depthStencil, &depthStencil)) && depthStencil) {
        context->OMSetDepthStencilState(depthStencil, 1);
        depthStencil->Release();
    }
    ID3D11RasterizerState* rasterizer = nullptr;
    if (SUCCEEDED(device->CreateRasterizerState(&desc.rasterizer, &rasterizer)) && rasterizer) {
        context->RSSetState(rasterizer);
        rasterizer->Release();
    }
    // Replaces the whole viewport set, so viewports 1 and up are unbound. A description left at
    // its default gives a 1 by 1 viewport.
    context->RSSetViewports(1, &desc.viewport);
}

void D3DStateStack::Pop() {
    if (records_.empty()) return;
    // pop_back releases nothing, because the record holds raw pointers; this copy takes over the
    // three references.
    D3DSavedState record = records_.back();
    records_.pop_back();
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    context->OMSetBlendState(record.blendState, record.blendFactor, record.sampleMask);
    // Release only after binding: the record may hold the last reference to the object.
    release(record.blendState);
    context->OMSetDepthStencilState(record.depthStencilState, record.stencilRef);
    release(record.depthStencilState);
    context->RSSetState(record.rasterizerState);
    release(record.rasterizerState);
    context->RSSetViewports(1, &record.viewport);
}

void D3DStateStack::SetColorWriteMask(std::uint8_t mask) {
    changeBlend([mask](D3D11_RENDER_TARGET_BLEND_DESC& target) { target.RenderTargetWriteMask = mask; });
}

void D3DStateStack::SetBlendEnable(int enable) {
    changeBlend([enable](D3D11_RENDER_TARGET_BLEND_DESC& target) { target.BlendEnable = enable; });
}

void D3DStateStack::SetBlendFunc(D3D11_BLEND source, D3D11_BLEND destination, D3D11_BLEND_OP operation,
                                 D3D11_BLEND sourceAlpha, D3D11_BLEND destinationAlpha,
                                 D3D11_BLEND_OP alphaOperation) {
    // Capturing by reference is enough because changeBlend calls the lambda before it returns.
    changeBlend([&](D3D11_RENDER_TARGET_BLEND_DESC& target) {
        target.SrcBlend = source;
        target.DestBlend = destination;
        target.BlendOp = operation;
        target.SrcBlendAlpha = sourceAlpha;
        target.DestBlendAlpha = destinationAlpha;
        target.BlendOpAlpha = alphaOperation;
    });
}

// With DepthEnable FALSE Direct3D writes no depth either, whatever DepthWriteMask says.
void D3DStateStack::SetDepthTest(int enable) {
    changeDepthStencil([enable](D3D11_DEPTH_STENCIL_DESC& desc) { desc.DepthEnable = enable; });
}

void D3DStateStack::SetDepthFunc(D3D11_COMPARISON_FUNC func) {
    changeDepthStencil([func](D3D11_DEPTH_STENCIL_DESC& desc) { desc.DepthFunc = func; });
}

void D3DStateStack::SetDepthWrite(D3D11_DEPTH_WRITE_MASK mask) {
    changeDepthStencil([mask](D3D11_DEPTH_STENCIL_DESC& desc) { desc.DepthWriteMask = mask; });
}

void D3DStateStack::SetCullMode(D3D11_CULL_MODE mode) {
    changeRasterizer([mode](D3D11_RASTERIZER_DESC& desc) { desc.CullMode = mode; });
}

void D3DStateStack::SetFrontFace(int clockwise) {
    // Compares with zero, so any nonzero argument counts as clockwise: 1 and 2 give FALSE, 0 gives
    // TRUE.
    changeRasterizer([clockwise](D3D11_RASTERIZER_DESC& desc) { desc.FrontCounterClockwise = clockwise == 0; });
}

void D3DStateStack::SetViewport(const D3D11_VIEWPORT* viewport) { ORQ::GetD3DContext()->RSSetViewports(1, viewport); }

void D3DStateStack::SetViewportRect(const float* rect) {
    // Read first to keep MinDepth and MaxDepth: {10, 20, 300, 200, 0.25, 0.75} with rect {1, 2,
    // 64, 32} becomes {1, 2, 64, 32, 0.25, 0.75}.
    D3D11_VIEWPORT viewport = boundViewport();
    viewport.TopLeftX = rect[0];
    viewport.TopLeftY = rect[1];
    viewport.Width = rect[2];
    viewport.Height = rect[3];
    ORQ::GetD3DContext()->RSSetViewports(1, &viewport);
}

void D3DStateStack::SetDepthRange(float minDepth, float maxDepth) {
    D3D11_VIEWPORT viewport = boundViewport();
    viewport.MinDepth = minDepth;
    viewport.MaxDepth = maxDepth;
    ORQ::GetD3DContext()->RSSetViewports(1, &viewport);
}

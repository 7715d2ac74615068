#pragma once
// The library's way of changing fixed-function state on the host's immediate context: blending,
// depth test, culling, viewport 0 and its depth range. Each setter changes one field of the state
// object bound at that moment, creates a new object from the changed description and binds it;
// nothing is cached here (the device may hand back an existing object for a known description).
// Push and Pop bracket temporary changes. One stack per process, made current with Install.
// Every operation acts on ORQ::GetD3DContext and creates on ORQ::GetD3DDevice, so a host context
// must be stored first. Test thread only, no locks.

#include <d3d11.h>

#include <cstdint>
#include <deque>

// What Push saves. The three state objects hold one reference each (null when none was bound).
struct D3DSavedState {
    ID3D11BlendState* blendState = nullptr;
    float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UINT sampleMask = 0xFFFFFFFF;
    ID3D11DepthStencilState* depthStencilState = nullptr;
    ID3D11RasterizerState* rasterizerState = nullptr;
    UINT stencilRef = 0;
    D3D11_VIEWPORT viewport{};
};

// The Direct3D 11 default descriptions, used whenever no object of that kind is bound.
const D3D11_BLEND_DESC& DefaultBlendDesc();
const D3D11_DEPTH_STENCIL_DESC& DefaultDepthStencilDesc();
const D3D11_RASTERIZER_DESC& DefaultRasterizerDesc();

// A complete state for PushState. The stencil reference is not part of it: PushState binds 1.
struct D3DStateDesc {
    D3D11_BLEND_DESC blend = DefaultBlendDesc();
    float blendFactor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    UINT sampleMask = 0xFFFFFFFF;
    D3D11_DEPTH_STENCIL_DESC depthStencil = DefaultDepthStencilDesc();
    D3D11_RASTERIZER_DESC rasterizer = DefaultRasterizerDesc();
    D3D11_VIEWPORT viewport{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
};

class D3DStateStack {
public:
    // Empty stack. Re-binds the bound blend state with its sample mask and the blend factor
    // (0, 0, 0, 0), and the bound depth-stencil state with stencil reference 1.
    D3DStateStack();
    // Drops the saved records without restoring them, releasing their references.
    ~D3DStateStack();
    D3DStateStack(const D3DStateStack&) = delete;
    D3DStateStack& operator=(const D3DStateStack&) = delete;

    // The current stack; null before the first Install.
    static D3DStateStack* Instance();
    // Makes `stack` (allocated with new) the current one and takes ownership of it; deletes the
    // previous one when it is another. Null deletes the current one.
    static void Install(D3DStateStack* stack);

    // Saves blend state, blend factor, sample mask, depth-stencil state, stencil reference,
    // rasterizer state and viewport 0.
    void Push();
    // Push, then binds the description's states (blend with its factor and mask, depth-stencil
    // with stencil reference 1, rasterizer) and its viewport as viewport 0. A state whose
    // creation fails leaves the previous binding of that kind in place.
    void PushState(const D3DStateDesc& desc);
    // Restores and removes the last saved record; nothing on an empty stack.
    void Pop();

    // Setters of one field of the bound state (render target 0 for the blend fields). The blend
    // factor, sample mask and stencil reference stay as bound. A failed creation keeps the
    // previous binding.
    void SetColorWriteMask(std::uint8_t mask);
    void SetBlendEnable(int enable);
    // BlendEnable is not changed.
    void SetBlendFunc(D3D11_BLEND source, D3D11_BLEND destination, D3D11_BLEND_OP operation,
                      D3D11_BLEND sourceAlpha, D3D11_BLEND destinationAlpha, D3D11_BLEND_OP alphaOperation);
    void SetDepthTest(int enable);
    void SetDepthFunc(D3D11_COMPARISON_FUNC func);
    void SetDepthWrite(D3D11_DEPTH_WRITE_MASK mask);
    void SetCullMode(D3D11_CULL_MODE mode);
    // 1 means clockwise front faces (FrontCounterClockwise false); 0 counter-clockwise.
    void SetFrontFace(int clockwise);

    // Viewport 0 only.
    void SetViewport(const D3D11_VIEWPORT* viewport);
    // Left, top, width, height; keeps the depth range of viewport 0.
    void SetViewportRect(const float* rect);
    // Keeps the position and size of viewport 0.
    void SetDepthRange(float minDepth, float maxDepth);

private:
    std::deque<D3DSavedState> records_;
};

#pragma once
// The host's graphics context for Direct3D 11: GraphicsContext plus the Direct3D 11 objects from
// which the test libraries take their device. The getters hand out borrowed pointers: the context
// keeps ownership and the caller adds no reference. The order of the operations is shared with
// code built separately: never reorder them.

#include "testfw/GraphicsContext.h"

struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
struct ID3D11Texture2D;
struct D3D11_VIEWPORT;

class DXGraphicsContext : public GraphicsContext {
public:
    // The device every Direct3D 11 resource of a test is created on.
    virtual ID3D11Device* device() = 0;
    // The immediate context.
    virtual ID3D11DeviceContext* deviceContext() = 0;
    // The view of the swap chain's back buffer.
    virtual ID3D11RenderTargetView* renderTargetView() = 0;
    // The view of the window-sized depth buffer; null when there is none.
    virtual ID3D11DepthStencilView* depthStencilView() = 0;
    // The full-window viewport (origin 0, 0, depth range 0 to 1).
    virtual D3D11_VIEWPORT* viewport() = 0;
    virtual void resize(int width, int height) = 0;
    virtual void setFormat(int red, int green, int blue, int alpha, int depth, int stencil, int samples) = 0;
    virtual void createRenderTargets(ID3D11Texture2D* backBuffer) = 0;
};

#pragma once
// The host's context with its device or its colour view replaced; everything else is the host's.
// The host and the replacements are borrowed and must outlive the object.

#include <testfw/DXGraphicsContext.h>

namespace dx11testing {

class SubstituteContext : public DXGraphicsContext {
public:
    // A null device or target keeps the host's.
    SubstituteContext(DXGraphicsContext& host, ID3D11Device* device, ID3D11RenderTargetView* target);

    bool isValid() override;
    bool makeCurrent() override;
    bool doneCurrent() override;
    bool swapBuffers() override;
    int type() override;
    int majorVersion() override;
    int minorVersion() override;
    bool hasFlag(int flag) override;
    ID3D11Device* device() override;
    ID3D11DeviceContext* deviceContext() override;
    ID3D11RenderTargetView* renderTargetView() override;
    ID3D11DepthStencilView* depthStencilView() override;
    D3D11_VIEWPORT* viewport() override;
    void resize(int width, int height) override;
    void setFormat(int r, int g, int b, int a, int depth, int stencil, int samples) override;
    void createRenderTargets(ID3D11Texture2D* backBuffer) override;

private:
    DXGraphicsContext& host_;
    ID3D11Device* device_;
    ID3D11RenderTargetView* target_;
};

} // namespace dx11testing

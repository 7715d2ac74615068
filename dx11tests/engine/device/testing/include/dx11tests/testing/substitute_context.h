#pragma once
// The host's context with its device or its colour view replaced; everything else is the host's.
// The host and the replacements are borrowed and must outlive the object.

#include <testfw/DXGraphicsContext.h>

namespace dx11testing {

class SubstituteContext : public DXGraphicsContext {
public:
    // A null device or target keeps the host's.
    SubstituteContext(DXGraphicsContext& host, ID3D11Device* device, ID3D11RenderTargetView* target)
        : host_(host), device_(device), target_(target) {}

    bool isValid() override { return host_.isValid(); }
    bool makeCurrent() override { return host_.makeCurrent(); }
    bool doneCurrent() override { return host_.doneCurrent(); }
    bool swapBuffers() override { return host_.swapBuffers(); }
    int type() override { return host_.type(); }
    int majorVersion() override { return host_.majorVersion(); }
    int minorVersion() override { return host_.minorVersion(); }
    bool hasFlag(int flag) override { return host_.hasFlag(flag); }
    ID3D11Device* device() override { return device_ ? device_ : host_.device(); }
    ID3D11DeviceContext* deviceContext() override { return host_.deviceContext(); }
    ID3D11RenderTargetView* renderTargetView() override { return target_ ? target_ : host_.renderTargetView(); }
    ID3D11DepthStencilView* depthStencilView() override { return host_.depthStencilView(); }
    D3D11_VIEWPORT* viewport() override { return host_.viewport(); }
    void resize(int width, int height) override { host_.resize(width, height); }
    void setFormat(int r, int g, int b, int a, int depth, int stencil, int samples) override {
        host_.setFormat(r, g, b, a, depth, stencil, samples);
    }
    void createRenderTargets(ID3D11Texture2D* backBuffer) override { host_.createRenderTargets(backBuffer); }

private:
    DXGraphicsContext& host_;
    ID3D11Device* device_;
    ID3D11RenderTargetView* target_;
};

} // namespace dx11testing

/*
 * Passes calls on to the host context, but answers with the stored device or colour view where one
 * was given. The host is asked anew on each call, so a change on its side shows at once, while a
 * replacement stays the same pointer.
 */
#include "dx11/testing/substitute_context.h"

namespace dx11testing {

// Stores the arguments without calling the host or adding references.
SubstituteContext::SubstituteContext(DXGraphicsContext& host, ID3D11Device* device, ID3D11RenderTargetView* target)
    : host_(host), device_(device), target_(target) {}

bool SubstituteContext::isValid() { return host_.isValid(); }
bool SubstituteContext::makeCurrent() { return host_.makeCurrent(); }
bool SubstituteContext::doneCurrent() { return host_.doneCurrent(); }
bool SubstituteContext::swapBuffers() { return host_.swapBuffers(); }
int SubstituteContext::type() { return host_.type(); }
int SubstituteContext::majorVersion() { return host_.majorVersion(); }
int SubstituteContext::minorVersion() { return host_.minorVersion(); }
bool SubstituteContext::hasFlag(int flag) { return host_.hasFlag(flag); }
ID3D11Device* SubstituteContext::device() { return device_ ? device_ : host_.device(); }
// Stays the host's even when the device is replaced, so a replacement has to create resources this
// context can use, as a forwarding device does.
ID3D11DeviceContext* SubstituteContext::deviceContext() { return host_.deviceContext(); }
ID3D11RenderTargetView* SubstituteContext::renderTargetView() { return target_ ? target_ : host_.renderTargetView(); }
ID3D11DepthStencilView* SubstituteContext::depthStencilView() { return host_.depthStencilView(); }
D3D11_VIEWPORT* SubstituteContext::viewport() { return host_.viewport(); }
// A replacement colour view is not told of the new size.
void SubstituteContext::resize(int width, int height) { host_.resize(width, height); }
void SubstituteContext::setFormat(int r, int g, int b, int a, int depth, int stencil, int samples) {
    host_.setFormat(r, g, b, a, depth, stencil, samples);
}
void SubstituteContext::createRenderTargets(ID3D11Texture2D* backBuffer) { host_.createRenderTargets(backBuffer); }

} // namespace dx11testing

#pragma once
// The render targets of the deferred (3.0) frame: PP, the G-buffer with its lighting target and
// sampled depth buffer, and Filter, one full-screen post-processing step with an optional target
// of its own size. Everything is created on ORQ::GetD3DDevice and drawn on ORQ::GetD3DContext; a
// failed creation throws std::runtime_error "Unexpected error code at: <signature>". Test thread
// only.

#include <d3d11.h>

#include <vector>

struct Shader;

namespace QXC {
class Camera;
class ConstantBuffer;
} // namespace QXC

// The G-buffer: `count` colour targets written together (indices 1 to count), the lighting
// target (index 0), all R8G8B8A8_UNORM and sampled, and a D24S8 depth buffer that is both a depth
// target (writable and read-only views) and a shader input (R24_UNORM_X8_TYPELESS).
class PP {
public:
    // Throws when a texture or view cannot be made; what was made before is released then.
    PP(unsigned width, unsigned height, unsigned count);
    // Per colour index its render-target view, shader-resource view and texture; then the depth
    // texture, both depth views and the depth shader view.
    ~PP();
    PP(const PP&) = delete;
    PP& operator=(const PP&) = delete;

    unsigned count() const { return count_; }
    // count + 1.
    unsigned total() const { return static_cast<unsigned>(textures_.size()); }

    // Arrays of total() entries, index 0 the lighting target; borrowed.
    ID3D11Texture2D* const* textures() const { return textures_.data(); }
    ID3D11RenderTargetView* const* renderTargetViews() const { return renderTargetViews_.data(); }
    ID3D11ShaderResourceView* const* shaderResourceViews() const { return shaderResourceViews_.data(); }

    ID3D11Texture2D* depthTexture() const { return depthTexture_; }
    ID3D11DepthStencilView* depthView() const { return depthView_; }
    // Depth and stencil read-only: bound while the depth is also sampled.
    ID3D11DepthStencilView* readOnlyDepthView() const { return readOnlyDepthView_; }
    ID3D11ShaderResourceView* depthShaderView() const { return depthShaderView_; }

private:
    void release();

    unsigned count_;
    std::vector<ID3D11Texture2D*> textures_;
    std::vector<ID3D11RenderTargetView*> renderTargetViews_;
    std::vector<ID3D11ShaderResourceView*> shaderResourceViews_;
    ID3D11Texture2D* depthTexture_ = nullptr;
    ID3D11DepthStencilView* depthView_ = nullptr;
    ID3D11DepthStencilView* readOnlyDepthView_ = nullptr;
    ID3D11ShaderResourceView* depthShaderView_ = nullptr;
};

// The constant buffer of the post-processing shaders (register b3 in the frame), as Filter::Render
// fills it: twelve floats.
struct PostProcessConstants {
    float width, height, inverseWidth, inverseHeight;
    // The camera's depthA, depthB, near and far.
    float depthA, depthB, depthNear, depthFar;
    // (0, 1/height) for a vertical filter, (1/width, 0) for a horizontal one.
    float blurStepX, blurStepY;
    // Vertical, in degrees.
    float fieldOfView;
    float focusDistance;
};
static_assert(sizeof(PostProcessConstants) == 48);

// One full-screen step. An on-screen filter has no target and draws into whatever the caller has
// bound (the frame binds its output target); the others own an R8G8B8A8_UNORM texture, its
// render-target view and its shader view, optionally with a full mip chain.
class Filter {
public:
    Filter() = default;
    // Releases the texture and views it holds.
    ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // Stores the direction, mip flag and a width x height viewport (depth 0 to 1). Without
    // `onScreen` (re)creates the texture (a full mip chain with `mipChain`; mips can always be
    // generated) and its views, releasing the ones held before; an on-screen filter holds none.
    void Create(unsigned width, unsigned height, bool onScreen, bool mipChain, int direction);

    // One full-screen draw into the bound target: the viewport through the render-state stack,
    // the shader, `input` (unless null) as pixel-shader resource 0, the constants (the camera's
    // values and the focus only with a camera; nothing is written when the buffer cannot be
    // mapped or is smaller than PostProcessConstants), then DrawIndexed(6, 0, 0) over the quad,
    // input layout and topology the caller has bound.
    void Render(ID3D11ShaderResourceView* input, QXC::ConstantBuffer* constants);

    // Null for an on-screen filter; borrowed.
    ID3D11Texture2D* texture() const { return texture_; }
    ID3D11RenderTargetView* renderTargetView() const { return renderTargetView_; }
    ID3D11ShaderResourceView* shaderResourceView() const { return shaderResourceView_; }
    const D3D11_VIEWPORT& viewport() const { return viewport_; }
    // 0 vertical, anything else horizontal.
    int direction() const { return direction_; }
    bool mipChain() const { return mipChain_; }

    // Set by the frame before each use; not owned.
    const Shader* shader = nullptr;
    // The scene camera for a step that reads depth; null otherwise. Not owned.
    const QXC::Camera* camera = nullptr;
    // Focus distance for the depth of field (read with a camera).
    float focus = 0.0f;

private:
    void release();

    ID3D11Texture2D* texture_ = nullptr;
    ID3D11RenderTargetView* renderTargetView_ = nullptr;
    ID3D11ShaderResourceView* shaderResourceView_ = nullptr;
    D3D11_VIEWPORT viewport_{};
    int direction_ = 0;
    bool mipChain_ = false;
};

#pragma once
// An off-screen render target: a colour view (R8G8B8A8_UNORM, optionally multisampled with a
// single-sampled copy to sample from), an optional depth view and its viewport; and the
// process-wide current target, null meaning the host's back buffer. The operations that take a
// target fall back to the current one for null, and to the back buffer when that is null too.
// A failed creation, Map or view creation throws std::runtime_error "Unexpected error code at:
// <method>". Test thread only.

#include <d3d11.h>

#include "qxc/image.h"

namespace ORQ {

// The colour mode does not change the target; any depth mode other than FBO_DEPTH_NONE adds a
// D24_UNORM_S8_UINT depth buffer.
enum FBO_COLORMODE : int { FBO_COLOR_DEFAULT = 0 };
enum FBO_DEPTHMODE : int { FBO_DEPTH_NONE = 0 };

class FBO {
public:
    // Results of GetScreenshotImage.
    static constexpr unsigned kScreenshotDone = 0;
    static constexpr unsigned kScreenshotNotTexture2D = 1;
    static constexpr unsigned kScreenshotUnsupportedFormat = 2;

    FBO() = default;
    ~FBO();
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;

    // (Re)creates the target; the views held before are released. False, without throwing, when
    // the device has no quality level for the sample count (the texture view then already shows
    // the new, empty resolve target).
    bool init(unsigned width, unsigned height, FBO_COLORMODE colorMode, FBO_DEPTHMODE depthMode, int samples);
    // A D32_FLOAT depth target that can be sampled as R32_FLOAT; the colour view stays as it was.
    bool initDepthOnly(unsigned width, unsigned height);
    void SetViewport(float x, float y, float width, float height, float minDepth, float maxDepth);

    // Binds the colour and depth views and the viewport's rectangle (the depth range stays).
    // Does not change the current target.
    static void bind(FBO* target);
    // Switches blending off and clears colour and depth (to 1).
    static void clear(FBO* target, float red, float green, float blue, float alpha);
    // Discards the colour and clears depth to 1.
    static void discardColor(FBO* target);
    // Discards depth, only for a target with both views.
    static void discardDepth(FBO* target);

    // The view to sample from; a multisampled target is resolved into it on every call.
    ID3D11ShaderResourceView* GetTexture();
    ID3D11RenderTargetView* GetColorView() const { return colorView_; }
    ID3D11DepthStencilView* GetDepthView() const { return depthView_; }
    const D3D11_VIEWPORT& GetViewport() const { return viewport_; }
    bool IsMultisampled() const { return multisampled_; }

    static FBO* GetCurrent();
    static void SetCurrent(FBO* target);

    // Reads the current target's colour (the back buffer's without one) into `image` as
    // width x height RGBA8888, top row first, B8G8R8A8 swapped to RGBA. kScreenshotDone, or
    // kScreenshotNotTexture2D / kScreenshotUnsupportedFormat (neither R8G8B8A8 nor B8G8R8A8 UNORM)
    // with the image untouched. A multisampled target cannot be copied for reading and throws.
    static unsigned GetScreenshotImage(QXC::Image& image);

private:
    void releaseMultisampleTexture();

    D3D11_VIEWPORT viewport_{};
    ID3D11RenderTargetView* colorView_ = nullptr;
    ID3D11DepthStencilView* depthView_ = nullptr;
    ID3D11ShaderResourceView* textureView_ = nullptr;
    ID3D11Texture2D* multisampleTexture_ = nullptr;
    bool multisampled_ = false;
};

} // namespace ORQ

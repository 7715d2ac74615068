/*
 * Builds Direct3D 11 render targets and moves pixels through them: init or initDepthOnly creates
 * the textures and keeps the views, bind directs drawing into them, and GetTexture hands the
 * result to a shader. The static operations share one pointer, g_current, which SetCurrent stores
 * without binding anything, so a caller that wants to draw must also call bind. Creation code
 * hands each new COM reference either to a member or back to Release. GetScreenshotImage takes the
 * opposite path, from GPU memory through a CPU-readable copy into an image.
 */
#include "dx11tests/fbo.h"

#include <cstring>
#include <utility>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/image_ops.h"
#include "dx11tests/unexpected_error.h"

namespace ORQ {
namespace {

constexpr char kInitSignature[] =
    "bool __cdecl ORQ::FBO::init(unsigned int,unsigned int,enum ORQ::FBO_COLORMODE,enum ORQ::FBO_DEPTHMODE,int)";
constexpr char kInitDepthOnlySignature[] = "bool __cdecl ORQ::FBO::initDepthOnly(unsigned int,unsigned int)";
constexpr char kScreenshotSignature[] = "unsigned int __cdecl ORQ::FBO::GetScreenshotImage(class QXC::Image &)";

// A borrowed pointer: SetCurrent takes no ownership, and the destructor of the target it points to
// resets it, so later calls fall back to the back buffer and not to a dead object.
FBO* g_current = nullptr;

template <class T>
void ReleaseAndNull(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Replaces `held` by `fresh`, releasing the one held before.
template <class T>
void Replace(T*& held, T* fresh) {
    // The fresh view arrives with the reference its Create call returned, so no AddRef is needed.
    // Callers come here after creation has succeeded, which keeps the old view in place until its
    // successor exists.
    if (held) held->Release();
    held = fresh;
}

ID3D11Texture2D* CreateTexture(const D3D11_TEXTURE2D_DESC& desc, const char* signature) {
    ID3D11Texture2D* texture = nullptr;
    if (FAILED(GetD3DDevice()->CreateTexture2D(&desc, nullptr, &texture))) UVQ::ThrowUnexpectedError(signature);
    return texture;
}

// The texture view of `texture`, released with the texture on failure.
ID3D11ShaderResourceView* CreateTextureView(ID3D11Texture2D* texture, DXGI_FORMAT format, const char* signature) {
    // The format is spelled out because initDepthOnly passes a typeless texture, for which
    // Direct3D cannot derive a view format from the resource.
    D3D11_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = format;
    desc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MipLevels = 1;
    ID3D11ShaderResourceView* view = nullptr;
    if (FAILED(GetD3DDevice()->CreateShaderResourceView(texture, &desc, &view))) {
        texture->Release();
        UVQ::ThrowUnexpectedError(signature);
    }
    return view;
}

// Does nothing for a null view, so callers need not test for a depth buffer. The flag selects
// depth alone; the stencil part of a D24_UNORM_S8_UINT buffer keeps its values.
void ClearDepth(ID3D11DepthStencilView* view) {
    if (view) GetD3DContext()->ClearDepthStencilView(view, D3D11_CLEAR_DEPTH, 1.0f, 0);
}

} // namespace

FBO::~FBO() {
    // Without this reset the static operations would go on using the destroyed target.
    if (g_current == this) g_current = nullptr;
    ReleaseAndNull(colorView_);
    ReleaseAndNull(depthView_);
    ReleaseAndNull(textureView_);
    releaseMultisampleTexture();
}

void FBO::releaseMultisampleTexture() { ReleaseAndNull(multisampleTexture_); }

bool FBO::init(unsigned width, unsigned height, FBO_COLORMODE, FBO_DEPTHMODE depthMode, int samples) {
    // The multisampled texture goes first because the single-sample path never sets it again.
    // GetTexture tests this pointer as well as the flag, so it skips the resolve if creation stops
    // before a new one exists.
    releaseMultisampleTexture();
    D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                              D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0, 0};
    // Zero, negative values and 1 all mean a single sample; 4 stays 4 and takes the multisampled
    // path.
    const UINT sampleCount = samples > 1 ? static_cast<UINT>(samples) : 1;
    if (sampleCount == 1) {
        ID3D11Texture2D* texture = CreateTexture(desc, kInitSignature);
        D3D11_RENDER_TARGET_VIEW_DESC targetDesc{};
        targetDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        targetDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
        ID3D11RenderTargetView* target = nullptr;
        if (FAILED(GetD3DDevice()->CreateRenderTargetView(texture, &targetDesc, &target))) {
            texture->Release();
            UVQ::ThrowUnexpectedError(kInitSignature);
        }
        ID3D11ShaderResourceView* view = CreateTextureView(texture, DXGI_FORMAT_R8G8B8A8_UNORM, kInitSignature);
        // Both views hold their own reference to the texture, so the creation reference can go.
        // The texture lives until the last view is released.
        texture->Release();
        Replace(colorView_, target);
        Replace(textureView_, view);
        multisampled_ = false;
    } else {
        // This texture is only the destination of the resolve and the source for shaders. Drawing
        // goes to the separate multisampled texture below, so it needs no render-target flag.
        desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
        ID3D11Texture2D* resolved = CreateTexture(desc, kInitSignature);
        ID3D11ShaderResourceView* view = CreateTextureView(resolved, DXGI_FORMAT_R8G8B8A8_UNORM, kInitSignature);
        resolved->Release();
        Replace(textureView_, view);
        // An unsupported sample count can be reported as a successful call with zero quality
        // levels, so both the result and the count are tested. With at least one level, quality
        // index 0 used below is valid.
        UINT quality = 0;
        if (FAILED(GetD3DDevice()->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, sampleCount, &quality)) ||
            quality == 0)
            return false;
        desc.SampleDesc = {sampleCount, 0};
        desc.BindFlags = D3D11_BIND_RENDER_TARGET;
        // Kept as a member, unlike the single-sample texture, because GetTexture needs it as the
        // source of each resolve. If the view creation below throws, the destructor or the next
        // init releases it.
        multisampleTexture_ = CreateTexture(desc, kInitSignature);
        D3D11_RENDER_TARGET_VIEW_DESC targetDesc{};
        targetDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        targetDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2DMS;
        ID3D11RenderTargetView* target = nullptr;
        if (FAILED(GetD3DDevice()->CreateRenderTargetView(multisampleTexture_, &targetDesc, &target)))
            UVQ::ThrowUnexpectedError(kInitSignature);
        Replace(colorView_, target);
        multisampled_ = true;
    }

    if (depthMode != FBO_DEPTH_NONE) {
        // Direct3D requires colour and depth views bound together to have the same sample count,
        // so the depth texture repeats the count chosen for colour.
        D3D11_TEXTURE2D_DESC depthDesc{width, height, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {sampleCount, 0},
                                       D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0, 0};
        ID3D11Texture2D* depth = CreateTexture(depthDesc, kInitSignature);
        D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc{};
        viewDesc.Format = depthDesc.Format;
        viewDesc.ViewDimension = sampleCount == 1 ? D3D11_DSV_DIMENSION_TEXTURE2D : D3D11_DSV_DIMENSION_TEXTURE2DMS;
        ID3D11DepthStencilView* view = nullptr;
        const HRESULT result = GetD3DDevice()->CreateDepthStencilView(depth, &viewDesc, &view);
        // Released before the result is tested, so the failure path leaks nothing; on success the
        // view keeps the texture alive.
        depth->Release();
        if (FAILED(result)) UVQ::ThrowUnexpectedError(kInitSignature);
        Replace(depthView_, view);
    }
    viewport_ = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    return true;
}

bool FBO::initDepthOnly(unsigned width, unsigned height) {
    releaseMultisampleTexture();
    // One typeless texture serves two readings of the same 32 bits: D32_FLOAT for depth writes and
    // R32_FLOAT for sampling. A texture created as D32_FLOAT could not be given the shader view.
    const D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT_R32_TYPELESS, {1, 0}, D3D11_USAGE_DEFAULT,
                                    D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE, 0, 0};
    ID3D11Texture2D* texture = CreateTexture(desc, kInitDepthOnlySignature);
    D3D11_DEPTH_STENCIL_VIEW_DESC depthDesc{};
    depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
    depthDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    ID3D11DepthStencilView* depth = nullptr;
    if (FAILED(GetD3DDevice()->CreateDepthStencilView(texture, &depthDesc, &depth))) {
        texture->Release();
        UVQ::ThrowUnexpectedError(kInitDepthOnlySignature);
    }
    ID3D11ShaderResourceView* view = CreateTextureView(texture, DXGI_FORMAT_R32_FLOAT, kInitDepthOnlySignature);
    texture->Release();
    Replace(depthView_, depth);
    Replace(textureView_, view);
    // Makes GetTexture return the depth texture's view directly, without a resolve.
    multisampled_ = false;
    viewport_ = {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    return true;
}

void FBO::SetViewport(float x, float y, float width, float height, float minDepth, float maxDepth) {
    viewport_ = {x, y, width, height, minDepth, maxDepth};
}

void FBO::bind(FBO* target) {
    if (!target) target = g_current;
    if (!target) {
        BindBackBuffer();
        return;
    }
    if (target->colorView_) {
        GetD3DContext()->OMSetRenderTargets(1, &target->colorView_, target->depthView_);
    } else {
        // A target without a colour view is bound with zero colour slots, so drawing writes depth
        // alone, as for a shadow map.
        GetD3DContext()->OMSetRenderTargets(0, nullptr, target->depthView_);
    }
    const float rect[4] = {target->viewport_.TopLeftX, target->viewport_.TopLeftY, target->viewport_.Width,
                           target->viewport_.Height};
    D3DStateStack::Instance()->SetViewportRect(rect);
}

void FBO::clear(FBO* target, float red, float green, float blue, float alpha) {
    if (!target) target = g_current;
    if (!target) {
        ClearBackBuffer(red, green, blue, alpha);
        return;
    }
    D3DStateStack::Instance()->SetBlendEnable(false);
    const float color[4] = {red, green, blue, alpha};
    // The clear covers the whole view whatever the viewport is, and the target need not be bound
    // for it.
    if (target->colorView_) GetD3DContext()->ClearRenderTargetView(target->colorView_, color);
    ClearDepth(target->depthView_);
}

void FBO::discardColor(FBO* target) {
    if (!target) target = g_current;
    if (!target) {
        DiscardBackBufferColor();
        return;
    }
    if (target->colorView_) DiscardView(target->colorView_);
    ClearDepth(target->depthView_);
}

void FBO::discardDepth(FBO* target) {
    if (!target) target = g_current;
    if (!target) {
        DiscardBackBufferDepth();
        return;
    }
    if (target->colorView_ && target->depthView_) DiscardView(target->depthView_);
}

ID3D11ShaderResourceView* FBO::GetTexture() {
    if (multisampled_ && multisampleTexture_ && textureView_) {
        // GetResource adds a reference, which is given back after the resolve. The multisampled
        // texture is the source and subresource 0 of the sampled texture the destination, so
        // shaders see what was drawn up to this call.
        ID3D11Resource* resolved = nullptr;
        textureView_->GetResource(&resolved);
        GetD3DContext()->ResolveSubresource(resolved, 0, multisampleTexture_, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
        resolved->Release();
    }
    return textureView_;
}

FBO* FBO::GetCurrent() { return g_current; }

void FBO::SetCurrent(FBO* target) { g_current = target; }

unsigned FBO::GetScreenshotImage(QXC::Image& image) {
    // A current target without a colour view, such as one set up by initDepthOnly alone, does not
    // fall back to the back buffer; it ends as kScreenshotNotTexture2D.
    ID3D11RenderTargetView* view = g_current ? g_current->colorView_ : GetGraphicsContext()->renderTargetView();
    if (!view) return kScreenshotNotTexture2D;
    ID3D11Resource* source = nullptr;
    view->GetResource(&source);
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    source->GetType(&dimension);
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        source->Release();
        return kScreenshotNotTexture2D;
    }
    auto* sourceTexture = static_cast<ID3D11Texture2D*>(source);
    D3D11_TEXTURE2D_DESC desc{};
    sourceTexture->GetDesc(&desc);
    if (desc.Format != DXGI_FORMAT_R8G8B8A8_UNORM && desc.Format != DXGI_FORMAT_B8G8R8A8_UNORM) {
        source->Release();
        return kScreenshotUnsupportedFormat;
    }
    // The description keeps the source's size, format and level count, as CopyResource requires,
    // and changes only what makes the copy readable by the CPU. Staging textures may have no bind
    // flags.
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D11Texture2D* staging = nullptr;
    if (FAILED(GetD3DDevice()->CreateTexture2D(&desc, nullptr, &staging))) {
        source->Release();
        UVQ::ThrowUnexpectedError(kScreenshotSignature);
    }
    ID3D11DeviceContext* context = GetD3DContext();
    context->CopyResource(staging, source);
    source->Release();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    // Mapping for reading waits until the GPU has finished the copy, so this call can stall.
    if (FAILED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        staging->Release();
        UVQ::ThrowUnexpectedError(kScreenshotSignature);
    }
    // The image is allocated only after the last step that can throw here for a Direct3D error, so
    // those failures leave it untouched.
    QXC::ImageOps::Allocate(image, desc.Width, desc.Height, QXC::FORMAT_RGBA8888);
    const std::size_t rowBytes = std::size_t{desc.Width} * 4;
    const auto* from = static_cast<const std::uint8_t*>(mapped.pData);
    std::uint8_t* to = image.data.get();
    // The two pointers advance differently because the driver may pad mapped rows. At width 100 a
    // row holds 400 bytes; if RowPitch were 512, the source would step 512 and the destination
    // 400.
    for (UINT row = 0; row < desc.Height; ++row, from += mapped.RowPitch, to += rowBytes) {
        std::memcpy(to, from, rowBytes);
        if (desc.Format == DXGI_FORMAT_B8G8R8A8_UNORM) {
            // The swap works on the destination, since the mapping is read-only. Bytes 10, 20, 30,
            // 255 in BGRA order become 30, 20, 10, 255.
            for (std::size_t pixel = 0; pixel < rowBytes; pixel += 4) std::swap(to[pixel], to[pixel + 2]);
        }
    }
    context->Unmap(staging, 0);
    staging->Release();
    return kScreenshotDone;
}

} // namespace ORQ

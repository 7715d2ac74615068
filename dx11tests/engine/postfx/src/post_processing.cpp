/*
 * Creates, owns and releases the D3D11 textures and views behind PP and Filter, and issues the
 * full-screen draw of a Filter. The creation helpers write each new object straight into the
 * owner's member and throw on failure, so an owner can release a half-built set through its
 * release(). PP builds everything in its constructor, while a Filter can be rebuilt by calling
 * Create again. Render relies on the caller having bound the target, the quad and any inputs
 * beyond the first; it adds the viewport, shader and constants before drawing.
 */
#include "dx11tests/post_processing.h"

#include "qxc/camera.h"

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/qxc_buffers.h"
#include "dx11tests/shader.h"
#include "dx11tests/unexpected_error.h"

namespace {

constexpr char kPPSignature[] = "__cdecl PP::PP(unsigned int,unsigned int,unsigned int)";
constexpr char kCreateSignature[] = "void __cdecl Filter::Create(unsigned int,unsigned int,bool,bool,int)";

constexpr DXGI_FORMAT kColorFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

// Takes the pointer by reference so that the member itself becomes null. This lets release() run
// on partly filled objects and run again later without a double release.
template <class T>
void ReleaseAndNull(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Fields not set here stay zero, which means no CPU access, no misc flags and no multisample
// quality. Filter::Create adjusts the mip count and misc flags on the returned copy.
D3D11_TEXTURE2D_DESC TextureDesc(unsigned width, unsigned height, DXGI_FORMAT format, UINT bindFlags) {
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    return desc;
}

void CreateTexture(const D3D11_TEXTURE2D_DESC& desc, ID3D11Texture2D*& texture, const char* signature) {
    if (FAILED(ORQ::GetD3DDevice()->CreateTexture2D(&desc, nullptr, &texture))) UVQ::ThrowUnexpectedError(signature);
}

// If the shader view fails, the target view is already stored in the caller's member, so the
// owner's release() still finds it.
void CreateColorViews(ID3D11Texture2D* texture, UINT shaderMipLevels, ID3D11RenderTargetView*& target,
                      ID3D11ShaderResourceView*& shaderView, const char* signature) {
    D3D11_RENDER_TARGET_VIEW_DESC targetDesc{};
    targetDesc.Format = kColorFormat;
    targetDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    if (FAILED(ORQ::GetD3DDevice()->CreateRenderTargetView(texture, &targetDesc, &target))) {
        UVQ::ThrowUnexpectedError(signature);
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC shaderDesc{};
    shaderDesc.Format = kColorFormat;
    shaderDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    shaderDesc.Texture2D.MipLevels = shaderMipLevels;
    if (FAILED(ORQ::GetD3DDevice()->CreateShaderResourceView(texture, &shaderDesc, &shaderView))) {
        UVQ::ThrowUnexpectedError(signature);
    }
}

void CreateDepthView(ID3D11Texture2D* texture, UINT flags, ID3D11DepthStencilView*& view) {
    D3D11_DEPTH_STENCIL_VIEW_DESC desc{};
    desc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    desc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
    desc.Flags = flags;
    if (FAILED(ORQ::GetD3DDevice()->CreateDepthStencilView(texture, &desc, &view))) {
        UVQ::ThrowUnexpectedError(kPPSignature);
    }
}

} // namespace

// The three vectors are sized with nulls before the first creation, so release() can walk them
// wherever a failure occurs. A count of 4 gives five entries: the lighting target at 0 and colours
// 1 to 4.
PP::PP(unsigned width, unsigned height, unsigned count)
    : count_(count), textures_(count + 1u, nullptr), renderTargetViews_(count + 1u, nullptr),
      shaderResourceViews_(count + 1u, nullptr) {
    try {
        const D3D11_TEXTURE2D_DESC colorDesc =
            TextureDesc(width, height, kColorFormat, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
        for (std::size_t i = 0; i < textures_.size(); ++i) {
            CreateTexture(colorDesc, textures_[i], kPPSignature);
            CreateColorViews(textures_[i], 1, renderTargetViews_[i], shaderResourceViews_[i], kPPSignature);
        }
        // The typeless format is what allows one texture to carry both the D24_UNORM_S8_UINT depth
        // views and the R24_UNORM_X8_TYPELESS shader view; a typed depth format would rule out the
        // latter.
        CreateTexture(TextureDesc(width, height, DXGI_FORMAT_R24G8_TYPELESS,
                                  D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE),
                      depthTexture_, kPPSignature);
        CreateDepthView(depthTexture_, 0, depthView_);
        // D3D11 does not allow a resource to be bound as a writable output and as a shader input
        // at once. Both read-only flags are set so that this view can stay bound while the shader
        // view is in use.
        CreateDepthView(depthTexture_, D3D11_DSV_READ_ONLY_DEPTH | D3D11_DSV_READ_ONLY_STENCIL, readOnlyDepthView_);
        D3D11_SHADER_RESOURCE_VIEW_DESC depthDesc{};
        depthDesc.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
        depthDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        depthDesc.Texture2D.MipLevels = 1;
        if (FAILED(ORQ::GetD3DDevice()->CreateShaderResourceView(depthTexture_, &depthDesc, &depthShaderView_))) {
            UVQ::ThrowUnexpectedError(kPPSignature);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws.
        release();
        throw;
    }
}

PP::~PP() { release(); }

// The depth texture goes before its views here. That order is fine because a D3D11 view holds its
// own reference to its resource, which is freed with the last of them.
void PP::release() {
    for (std::size_t i = 0; i < textures_.size(); ++i) {
        ReleaseAndNull(renderTargetViews_[i]);
        ReleaseAndNull(shaderResourceViews_[i]);
        ReleaseAndNull(textures_[i]);
    }
    ReleaseAndNull(depthTexture_);
    ReleaseAndNull(depthView_);
    ReleaseAndNull(readOnlyDepthView_);
    ReleaseAndNull(depthShaderView_);
}

Filter::~Filter() { release(); }

void Filter::release() {
    ReleaseAndNull(texture_);
    ReleaseAndNull(renderTargetView_);
    ReleaseAndNull(shaderResourceView_);
}

void Filter::Create(unsigned width, unsigned height, bool onScreen, bool mipChain, int direction) {
    direction_ = direction;
    mipChain_ = mipChain;
    viewport_ = D3D11_VIEWPORT{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    // Old objects go first because the creation helpers overwrite the member pointers and would
    // otherwise leak them. For an on-screen filter this also leaves the three pointers null, which
    // callers can test for. The viewport is set either way.
    release();
    if (onScreen) return;
    D3D11_TEXTURE2D_DESC desc =
        TextureDesc(width, height, kColorFormat, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    // Zero asks D3D11 for every level down to 1 x 1, so a 1024 x 1024 texture gets 11. The
    // generate-mips flag below needs both the render-target and shader-resource bind flags
    // requested above.
    desc.MipLevels = mipChain ? 0 : 1;
    desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
    CreateTexture(desc, texture_, kCreateSignature);
    // A level count of -1 makes the shader view cover every mip from level 0 down.
    CreateColorViews(texture_, mipChain ? static_cast<UINT>(-1) : 1, renderTargetView_, shaderResourceView_,
                     kCreateSignature);
}

// The constant buffer is read without a null check, so callers must pass one.
void Filter::Render(ID3D11ShaderResourceView* input, QXC::ConstantBuffer* constants) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    D3DStateStack::Instance()->SetViewport(&viewport_);
    Shader::Bind(shader);
    // With a null input, slot 0 keeps what the caller bound. Steps that read several textures bind
    // them all beforehand and pass null.
    if (input) context->PSSetShaderResources(0, 1, &input);

    // The size is tested first, so a buffer that is too small is not mapped at all. Without a
    // mapping the draw below still goes ahead, with whatever constants the buffer already holds.
    void* mapped = constants->size >= sizeof(PostProcessConstants) ? constants->map() : nullptr;
    if (mapped) {
        // Only the fields that this step sets are written; the others keep what the buffer holds.
        auto* values = static_cast<PostProcessConstants*>(mapped);
        values->width = viewport_.Width;
        values->height = viewport_.Height;
        values->inverseWidth = 1.0f / viewport_.Width;
        values->inverseHeight = 1.0f / viewport_.Height;
        if (camera) {
            values->focusDistance = focus;
            values->depthA = camera->depthA;
            values->depthB = camera->depthB;
            values->depthNear = camera->depthNear;
            values->depthFar = camera->depthFar;
            values->fieldOfView = camera->fov;
        }
        // One texel along the blur axis, zero on the other. At 320 x 180, direction 0 gives (0,
        // 1/180) and direction 1 gives (1/320, 0).
        values->blurStepX = direction_ == 0 ? 0.0f : 1.0f / viewport_.Width;
        values->blurStepY = direction_ == 0 ? 1.0f / viewport_.Height : 0.0f;
        // Must come before the draw: D3D11 does not let the GPU use a buffer that is still mapped.
        constants->unmap();
    }
    context->DrawIndexed(6, 0, 0);
}

/*
 * Renders a shadow map into a square target whose colour and depth setup follows the technique
 * name, with an optional two-pass blur. Caster drawing belongs between Bind and Finish: Finish
 * drops the depth, runs the blur and unbinds the target, so with a blur the texture handed to the
 * scene is current only after Finish. Both blur passes share one quad, one shader and one constant
 * buffer that is rewritten before each draw.
 */
#include "dx11tests/shadow_map.h"

#include <cstring>

#include <dx11tests/buffer_pool.h>
#include <dx11tests/device_access.h>
#include <dx11tests/fbo.h>
#include <dx11tests/shader.h>
#include <dx11tests/unexpected_error.h>

namespace {

constexpr char kBlurSignature[] = "__cdecl ShadowMap::Blur::Blur(unsigned int &,int)";

constexpr ORQ::FBO_COLORMODE kColorMode1 = static_cast<ORQ::FBO_COLORMODE>(1);
constexpr ORQ::FBO_COLORMODE kColorMode2 = static_cast<ORQ::FBO_COLORMODE>(2);
constexpr ORQ::FBO_DEPTHMODE kWithDepth = static_cast<ORQ::FBO_DEPTHMODE>(1);

std::unique_ptr<ORQ::FBO> ColorTarget(std::uint32_t size) {
    auto target = std::make_unique<ORQ::FBO>();
    target->init(size, size, kColorMode1, ORQ::FBO_DEPTH_NONE, 1);
    return target;
}

} // namespace

// The counter is kept by reference and must outlive the blur. The step is one texel in texture
// coordinates, 1/512 for a map of size 512.
ShadowMap::Blur::Blur(std::uint32_t& counter, int size)
    : counter_(counter), step_(1.0f / static_cast<float>(size)), first_(ColorTarget(size)), second_(ColorTarget(size)) {
    shader_ = Shader::CreateShader("blur.vs", "blur.fs", nullptr);

    // Four corners of three floats each, 12 bytes per vertex; the indices form triangles 0-1-2 and
    // 2-3-0, which share a diagonal.
    const float corners[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const std::uint16_t indices[] = {0, 1, 2, 2, 3, 0};
    std::uint32_t offset = 0;
    VboPool::Instance()->AddData(sizeof corners, corners, quadVertices_, offset, 12);
    IndexBufferPool::Instance()->AddData(sizeof indices, indices, quadIndices_, offset, 0);

    ID3D11Device* device = ORQ::GetD3DDevice();
    if (shader_) {
        const D3D11_INPUT_ELEMENT_DESC position{
            "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0};
        // Direct3D checks the layout against the vertex shader's input signature, so it needs the
        // byte code and can't be made without a shader.
        const std::vector<unsigned char>& code = shader_->vertex.byteCode;
        if (FAILED(device->CreateInputLayout(&position, 1, code.data(), code.size(), &layout_)))
            UVQ::ThrowUnexpectedError(kBlurSignature);
    }
    const D3D11_BUFFER_DESC desc{kConstantBytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER,
                                 D3D11_CPU_ACCESS_WRITE, 0, 0};
    if (FAILED(device->CreateBuffer(&desc, nullptr, &constantBuffer_))) {
        // A constructor that throws never reaches its destructor, so the layout is released by
        // hand; the two targets are smart pointers and free themselves.
        if (layout_) layout_->Release();
        UVQ::ThrowUnexpectedError(kBlurSignature);
    }
}

ShadowMap::Blur::~Blur() {
    if (layout_) layout_->Release();
    if (constantBuffer_) constantBuffer_->Release();
}

void ShadowMap::Blur::Apply(ORQ::FBO& source) {
    if (!shader_) return;
    // The order matters, as the second pass reads what the first wrote. For size 512 the steps are
    // (1/512, 0), then (0, 1/512).
    Pass(*first_, source, step_, 0.0f);
    Pass(*second_, *first_, 0.0f, step_);
}

// The target and the source must differ, since Direct3D 11 does not allow a resource to be bound
// as output and shader input at once.
void ShadowMap::Blur::Pass(ORQ::FBO& target, ORQ::FBO& source, float stepX, float stepY) {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    ORQ::FBO::bind(&target);
    ORQ::FBO::discardColor(&target);
    Shader::Bind(shader_);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->IASetInputLayout(layout_);
    VboPool::Instance()->Bind(quadVertices_);
    IndexBufferPool::Instance()->Bind(quadIndices_);

    ID3D11ShaderResourceView* input = source.GetTexture();
    context->PSSetShaderResources(0, 1, &input);
    context->VSSetConstantBuffers(0, 1, &constantBuffer_);
    // A register is four floats, so register 127 starts at float 508, byte 2032 of the 2272.
    constants_[kStepRegister * 4] = stepX;
    constants_[kStepRegister * 4 + 1] = stepY;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (SUCCEEDED(context->Map(constantBuffer_, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
        // WRITE_DISCARD leaves the old contents undefined, so the whole block is copied, not just
        // the two changed floats.
        std::memcpy(mapped.pData, constants_, kConstantBytes);
        context->Unmap(constantBuffer_, 0);
    }
    context->DrawIndexed(6, 0, 0);
}

ShadowMap::ShadowMap(std::uint32_t size_, std::string_view technique, std::uint32_t& counter, bool blur)
    : QXR_ShadowMap(size_), target_(std::make_unique<ORQ::FBO>()) {
    if (blur && technique == kSimpleProjective) blur_ = std::make_unique<Blur>(counter, static_cast<int>(size_));
    if (technique == kDepthMapDepth) {
        target_->initDepthOnly(size_, size_);
    } else if (technique == kDepthMapColor) {
        target_->init(size_, size_, kColorMode2, kWithDepth, 1);
    } else {
        // Any name other than the two depth map ones lands here; CreateShadowMap turns unknown
        // names away beforehand.
        target_->init(size_, size_, kColorMode1, ORQ::FBO_DEPTH_NONE, 1);
    }
    // The one-texel border is never drawn.
    const float inner = static_cast<float>(size_) - 2.0f;
    // For size 512 this covers texels 1 to 510 in each direction, leaving 0 and 511 untouched.
    target_->SetViewport(1.0f, 1.0f, inner, inner, 0.0f, 1.0f);
    Bind();
    // Finish already runs the blur, so the target and the blur must both be set up by this point.
    Finish();
}

ShadowMap::~ShadowMap() = default;

void ShadowMap::Bind() { ORQ::FBO::bind(target_.get()); }

void ShadowMap::Finish() {
    ORQ::FBO::discardDepth(target_.get());
    if (blur_) blur_->Apply(*target_);
    // Each blur pass leaves its own target bound, so this has to come last.
    ORQ::FBO::bind(nullptr);
}

void ShadowMap::Clear() { ORQ::FBO::clear(target_.get(), 1.0f, 1.0f, 1.0f, 1.0f); }

ID3D11ShaderResourceView* ShadowMap::GetTexture() {
    return blur_ ? blur_->GetSecondTarget().GetTexture() : target_->GetTexture();
}

// The caller owns the returned map. The counter is stored only when a blur is made, and must then
// outlive the map.
ShadowMap* CreateShadowMap(std::uint32_t size, std::string_view technique, std::uint32_t& counter, bool blur) {
    if (technique != ShadowMap::kSimpleProjective && technique != ShadowMap::kDepthMapDepth &&
        technique != ShadowMap::kDepthMapColor)
        return nullptr;
    return new ShadowMap(size, technique, counter, blur);
}

/*
 * Turns a material into Direct3D 11 state for the draws that follow. Bind picks the shader for a
 * mesh kind and pass, binds the textures and ends in ApplyStates, which works through the shared
 * D3DStateStack. ApplyStates sets just what a material type needs and leaves the rest as it finds
 * it, so Unbind has to run between materials to restore the starting state. The shader bound last
 * stays in a file-wide pointer. SetVideo adds an optional video texture that takes over slot 0.
 */
#include "dx11tests/uvq_material.h"

#include <dx11tests/d3d_state_stack.h>
#include <dx11tests/shader.h>
#include <dx11tests/theora_video.h>
#include <dx11tests/uvq_texture.h>
#include <qxc/os.h>
#include <qxc/status.h>

namespace UVQ {
namespace {

// Not owned. It becomes null again when a bind finds no shader for the mesh kind and pass.
Shader* g_currentShader = nullptr;

void Blend(D3DStateStack& stack, D3D11_BLEND source, D3D11_BLEND destination, D3D11_BLEND sourceAlpha,
           D3D11_BLEND destinationAlpha) {
    stack.SetBlendEnable(1);
    stack.SetBlendFunc(source, destination, D3D11_BLEND_OP_ADD, sourceAlpha, destinationAlpha, D3D11_BLEND_OP_ADD);
}

// Fits only factors that are legal for alpha too. Direct3D 11 refuses colour factors such as
// DEST_COLOR there, so callers that need those use the longer overload.
void Blend(D3DStateStack& stack, D3D11_BLEND source, D3D11_BLEND destination) {
    Blend(stack, source, destination, source, destination);
}

// The test must be on for the write mask to count: Direct3D 11 writes no depth while the test is
// off.
void Depth(D3DStateStack& stack, D3D11_COMPARISON_FUNC func, D3D11_DEPTH_WRITE_MASK write) {
    stack.SetDepthTest(1);
    stack.SetDepthFunc(func);
    stack.SetDepthWrite(write);
}

} // namespace

Shader* GetCurrentShader() { return g_currentShader; }
void SetCurrentShader(Shader* shader) { g_currentShader = shader; }

Material::Material(const std::string& name) : QXR::Material(name) {}

Material::~Material() = default;

// Adds to textureCount without clearing it, so the caller sets the start value. The video and the
// texture array are not counted.
void Material::Bind(int& textureCount, QXR::MeshKind kind, int variant) {
    Shader* shader = GetShader(kind, variant == kDepthOnlyPass);
    SetCurrentShader(shader);
    Shader::Bind(shader);

    for (int slot = kBoundTextureSlots - 1; slot >= 0; --slot) {
        if (slot == 0 && videoTexture_) {
            videoTexture_->bind(0);
            continue;
        }
        // The cast gives null for an empty slot or another texture class; this loop then leaves
        // the slot alone and does not clear it.
        if (auto* texture = dynamic_cast<UVQTexture*>(textures[slot])) {
            texture->bind(static_cast<std::uint32_t>(slot));
            ++textureCount;
        }
    }
    if (auto* further = dynamic_cast<UVQTexture*>(textureArray)) further->bind(kFurtherTextureSlot);

    ApplyStates(variant);
}

// Without an installed state stack this does nothing, though the shader and textures are already
// bound.
void Material::ApplyStates(int variant) const {
    D3DStateStack* stack = D3DStateStack::Instance();
    if (!stack) return;
    D3DStateStack& s = *stack;
    switch (materialType) {
    case QXC::MATERIAL_SKY:
        Depth(s, D3D11_COMPARISON_LESS_EQUAL, D3D11_DEPTH_WRITE_MASK_ZERO);
        // Pins the sky to depth 1. Against a buffer cleared to 1 a LESS test would reject it,
        // hence LESS_EQUAL above.
        s.SetDepthRange(1.0f, 1.0f);
        break;
    case QXC::MATERIAL_WATER:
    case QXC::MATERIAL_GLASS:
        s.SetDepthTest(1);
        Blend(s, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    case QXC::MATERIAL_LIGHTSHAFT:
    case QXC::MATERIAL_FLAME:
        s.SetDepthTest(1);
        s.SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ZERO);
        Blend(s, D3D11_BLEND_ONE, D3D11_BLEND_ONE);
        break;
    case QXC::MATERIAL_FOLIAGE:
        s.SetDepthTest(1);
        break;
    case QXC::MATERIAL_FIRE:
    case QXC::MATERIAL_STEAM:
        s.SetDepthTest(1);
        s.SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ZERO);
        // Adds the source in full and scales the target by one minus alpha: alpha 0 is purely
        // additive, alpha 1 replaces the target.
        Blend(s, D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    case QXC::MATERIAL_OMILIGHT:
    case QXC::MATERIAL_SHADOW_CASTER0:
        // Sets nothing, so these types draw with whatever states the previous bind left.
        break;
    case QXC::MATERIAL_SHADOW_RECEIVER0:
    case QXC::MATERIAL_SHADOW_RECEIVER1:
        // EQUAL passes only where the same depth is already stored, so the receiver's geometry
        // must have been drawn before.
        Depth(s, D3D11_COMPARISON_EQUAL, D3D11_DEPTH_WRITE_MASK_ZERO);
        // Multiplies the target by the source: 0.8 under a source of 0.5 becomes 0.4.
        Blend(s, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_ZERO, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_ZERO);
        break;
    case QXC::MATERIAL_PLANAR_REFLECTION:
        Depth(s, D3D11_COMPARISON_LESS_EQUAL, D3D11_DEPTH_WRITE_MASK_ZERO);
        Blend(s, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    case QXC::MATERIAL_SMOKE:
        s.SetDepthTest(1);
        s.SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ZERO);
        Blend(s, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA);
        break;
    case QXC::MATERIAL_DECAL:
        s.SetDepthTest(1);
        s.SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ZERO);
        // Source times target is added twice, so a source of 0.5 leaves the target unchanged,
        // darker values darken and brighter ones brighten.
        Blend(s, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_DEST_ALPHA, D3D11_BLEND_SRC_ALPHA);
        break;
    default:
        s.SetDepthTest(1);
        s.SetCullMode(D3D11_CULL_BACK);
        break;
    }

    // Z-prepass: the depth-only pass writes depth, the colour pass after it only tests.
    const bool foliage = materialType == QXC::MATERIAL_FOLIAGE;
    if (materialType != QXC::MATERIAL_DEFAULT && !foliage) return;
    const D3D11_CULL_MODE cull = foliage ? D3D11_CULL_NONE : D3D11_CULL_BACK;
    if (variant == kDepthOnlyPass) {
        Depth(s, D3D11_COMPARISON_LESS, D3D11_DEPTH_WRITE_MASK_ALL);
        s.SetCullMode(cull);
    } else if (variant == kColorAfterPrepass) {
        Depth(s, foliage ? D3D11_COMPARISON_EQUAL : D3D11_COMPARISON_LESS_EQUAL, D3D11_DEPTH_WRITE_MASK_ZERO);
        // Both passes use the same culling; otherwise the colour pass could draw faces that have
        // no depth from the first pass.
        s.SetCullMode(cull);
    }
}

// Resets the states that ApplyStates can change, except the blend factors, which have no effect
// while blending is off. Shader and textures stay bound.
void Material::Unbind() {
    D3DStateStack* stack = D3DStateStack::Instance();
    if (!stack) return;
    stack->SetDepthTest(0);
    stack->SetDepthFunc(D3D11_COMPARISON_LESS);
    stack->SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ALL);
    stack->SetDepthRange(0.0f, 1.0f);
    stack->SetBlendEnable(0);
    stack->SetCullMode(D3D11_CULL_NONE);
}

void Material::SetVideo(const std::string& path) {
    // The texture was built on the player's raw pointer, so it must go before the player is
    // replaced.
    videoTexture_.reset();
    videoPlayer_ = std::make_unique<QXC::TheoraVideo>(path);
    // A missing or undecodable video has no size, and a texture of no size cannot be made.
    if (videoPlayer_->width == 0 || videoPlayer_->height == 0) {
        if (QXC::g_os) QXC::g_os->Log("Unusable video: '%s'", path.c_str());
        videoPlayer_.reset();
        return;
    }
    videoTexture_ = std::make_unique<UVQTexture>(videoPlayer_.get());
    videoTexture_->commitTexture();
}

void Material::UpdateVideo(float seconds) {
    if (videoTexture_) videoTexture_->setVideoTime(seconds);
}

// Writes status only on failure. The caller must initialise it, and can pass one variable through
// several calls to collect an error.
Shader* Material::CreateShader(const std::string& vertexFile, const std::string& pixelFile,
                               const QXR::DefineSet& defines, int& status) {
    Shader* shader = Shader::CreateShader(vertexFile.c_str(), pixelFile.c_str(), &defines);
    if (!shader) status = QXC::QXC_SHADER_ERROR;
    return shader;
}

// Ignores the node and the object. The caller owns the returned material.
Material* MaterialFactory::Create(const std::string& name, QXC::Node*, QXC::Object*) {
    // The material's defaults leave it without shaders and without a video.
    return new Material(name);
}

} // namespace UVQ

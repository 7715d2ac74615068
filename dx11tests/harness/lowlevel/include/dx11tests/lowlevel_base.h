#pragma once
// The common base of the low-level tests: a full-screen quad with its buffers and input layout, a
// pass-through shader pair, five blend states and six depth-stencil states chosen by small mode
// numbers, binds that skip a repeat of the last one within a frame, the back-buffer size with its
// reciprocals, and a per-frame clear to a colour the test animates. Test thread only.

#include <d3d11.h>

#include <cstdint>

#include <qxc/status.h>

#include "dx11tests/globals_setup.h"
#include "dx11tests/qxc_buffers.h"
#include "dx11tests/test_base.h"
#include "dx11tests/uvq_texture.h"

struct Shader;

class LowLevelBase : public ORQ::TestBase {
public:
    // One vertex of the quad layout (36 bytes): position, texture coordinate, colour.
    struct Vertex {
        float position[3];
        float texCoord[2];
        float color[4];
    };
    static constexpr std::uint32_t kVertexStride = sizeof(Vertex);
    static constexpr std::uint32_t kQuadIndexCount = 6;
    static constexpr int kBlendModes = 5;
    static constexpr int kDepthModes = 6;

    // Releases what freeResources has not: the tests free only their own objects.
    ~LowLevelBase() override;

    // Binds the quad layout and triangle lists, clears the bound target to the clear colour and
    // forgets the cached binds. Tests call it first in their own beginFrame.
    void beginFrame() override;
    // Deletes the quad buffers and releases the state objects and the layout.
    void freeResources() override;

    virtual UVQ::UVQTextureFactory& getTextureFactory() { return textureFactory_; }
    // No blend or depth mode bound through the base, no buffers remembered.
    virtual void resetBindings();

    // Mode 0 opaque, 1 additive, 2 alpha, 3 premultiplied, 4 blend factor (factor on all four
    // channels; bound every time). A repeat of the current mode binds nothing; other values
    // are ignored.
    void SetBlendMode(int mode, float factor);
    // Mode 0 no depth test; 1 equal; 2 less-equal with writes; 3 less-equal; 4 greater-equal with
    // writes; 5 greater-equal. A repeat or a value above 5 binds nothing.
    void SetDepthMode(int mode);
    // Binds each buffer unless it is the one bound last, then draws `indexCount` indices.
    void DrawIndexed(QXC::VertexBuffer* vertexBuffer, QXC::IndexBuffer* indexBuffer, std::uint32_t indexCount);

    int GetCurrentBlendMode() const { return currentBlendMode_; }
    int GetCurrentDepthMode() const { return currentDepthMode_; }
    float GetBackBufferWidth() const { return backBufferWidth_; }
    float GetBackBufferHeight() const { return backBufferHeight_; }
    float GetReciprocalWidth() const { return reciprocalWidth_; }
    float GetReciprocalHeight() const { return reciprocalHeight_; }
    float GetAspect() const { return aspect_; }
    QXC::VertexBuffer* GetQuadVertexBuffer() const { return quadVertexBuffer_; }
    QXC::IndexBuffer* GetQuadIndexBuffer() const { return quadIndexBuffer_; }
    ID3D11InputLayout* GetInputLayout() const { return inputLayout_; }

protected:
    explicit LowLevelBase(ORQ::GlobalsSetup* setup);

    // The shader directory "lowlevel/", the back-buffer size, the states, the quad and the
    // pass-through pair. 2 when the pair is missing. Throws "Unexpected error code at: ..." when a
    // state, the layout or a quad buffer cannot be made.
    QXC::QXC_Status init() override;

    UVQ::UVQTextureFactory textureFactory_;
    ID3D11BlendState* additiveBlend_ = nullptr;
    ID3D11BlendState* alphaBlend_ = nullptr;
    ID3D11BlendState* blendFactorBlend_ = nullptr;
    ID3D11BlendState* opaqueBlend_ = nullptr;
    ID3D11BlendState* premultipliedBlend_ = nullptr;
    ID3D11DepthStencilState* depthStates_[kDepthModes] = {};
    ID3D11InputLayout* inputLayout_ = nullptr;
    int currentBlendMode_ = -1;
    int currentDepthMode_ = -1;
    float backBufferWidth_ = 0.0f;
    float backBufferHeight_ = 0.0f;
    float reciprocalWidth_ = 0.0f;
    float reciprocalHeight_ = 0.0f;
    float aspect_ = 0.0f;
    float clearRed_ = 0.0f;
    float clearGreen_ = 0.0f;
    float clearBlue_ = 0.0f;
    Shader* shader_ = nullptr;
    QXC::VertexBuffer* quadVertexBuffer_ = nullptr;
    QXC::IndexBuffer* quadIndexBuffer_ = nullptr;
    QXC::VertexBuffer* lastVertexBuffer_ = nullptr;
    QXC::IndexBuffer* lastIndexBuffer_ = nullptr;

private:
    ID3D11BlendState* blendState(int mode) const;
    void releaseBaseResources();
};

namespace LowLevel {

// The quad layout's three inputs, slot 0, per vertex.
extern const D3D11_INPUT_ELEMENT_DESC kQuadLayout[3];

// A committed buffer from the registered factories; throws "Unexpected error code at:
// <signature>" when there is no factory, no buffer or the commit fails.
QXC::VertexBuffer* CreateVertexBuffer(const void* vertices, std::uint32_t count, const char* signature);
QXC::IndexBuffer* CreateIndexBuffer(const std::uint16_t* indices, std::uint32_t count, const char* signature);
QXC::ConstantBuffer* CreateConstantBuffer(std::uint64_t sizeBytes, const char* signature);

} // namespace LowLevel

/*
 * Creates the quad, the pass-through shader, the input layout and the blend and depth states, and
 * sends binds to the context only when they differ from the last one. init must succeed before the
 * first beginFrame, which clears the target and empties the bind cache. The cache is only correct
 * while blend, depth and buffer binds within a frame go through this class. One release routine
 * serves both freeResources and the destructor.
 */
#include "dx11tests/lowlevel_base.h"

#include "dx11tests/buffer_pool.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/fbo.h"
#include "dx11tests/shader.h"
#include "dx11tests/unexpected_error.h"

namespace {

constexpr const char* kInitSignature = "enum QXC::QXC_Status __cdecl LowLevelBase::init(void)";

// Texture coordinates start at the bottom left, and red and green follow them, so the corners show
// black, green, red and yellow.
const LowLevelBase::Vertex kQuadVertices[4] = {
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    {{-1.0f, 1.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 1.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 1.0f}, {1.0f, 1.0f, 0.0f, 1.0f}},
};
// The triangles share the edge 1-2 but wind in opposite directions, so culling either side would
// drop half the quad. init turns culling off.
const std::uint16_t kQuadIndices[LowLevelBase::kQuadIndexCount] = {0, 1, 2, 1, 2, 3};

// Nulling makes a repeated release do nothing.
template <typename T>
void ReleaseAndNull(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

void CreateDepthState(const D3D11_DEPTH_STENCIL_DESC& desc, ID3D11DepthStencilState*& state) {
    if (FAILED(ORQ::GetD3DDevice()->CreateDepthStencilState(&desc, &state))) {
        // Nulled before the throw so that the later release skips this state; those made earlier
        // stay in their members and are released normally.
        state = nullptr;
        UVQ::ThrowUnexpectedError(kInitSignature);
    }
}

void CreateBlendState(const D3D11_BLEND_DESC& desc, ID3D11BlendState*& state) {
    if (FAILED(ORQ::GetD3DDevice()->CreateBlendState(&desc, &state))) {
        state = nullptr;
        UVQ::ThrowUnexpectedError(kInitSignature);
    }
}

} // namespace

namespace LowLevel {

// The offsets 0, 12 and 20 follow Vertex: three floats, two floats, then four. A change to Vertex
// needs the same change here.
const D3D11_INPUT_ELEMENT_DESC kQuadLayout[3] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 20, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// The data must be laid out as LowLevelBase::Vertex, since its stride is used for each vertex. The
// caller owns the result.
QXC::VertexBuffer* CreateVertexBuffer(const void* vertices, std::uint32_t count, const char* signature) {
    QXC::VertexBuffer::Factory* factory = QXC::GetVertexBufferFactory();
    QXC::VertexBuffer* buffer =
        factory != nullptr ? factory->create(vertices, LowLevelBase::kVertexStride, count, false, false, false) : nullptr;
    if (buffer == nullptr) UVQ::ThrowUnexpectedError(signature);
    if (buffer->commit() != QXC::BufferOk) {
        // No one else holds the buffer yet, so it is deleted before the throw.
        delete buffer;
        UVQ::ThrowUnexpectedError(signature);
    }
    return buffer;
}

QXC::IndexBuffer* CreateIndexBuffer(const std::uint16_t* indices, std::uint32_t count, const char* signature) {
    QXC::IndexBuffer::Factory* factory = QXC::GetIndexBufferFactory();
    QXC::IndexBuffer* buffer = factory != nullptr ? factory->create16(indices, count, false, false) : nullptr;
    if (buffer == nullptr) UVQ::ThrowUnexpectedError(signature);
    if (buffer->commit() != QXC::BufferOk) {
        delete buffer;
        UVQ::ThrowUnexpectedError(signature);
    }
    return buffer;
}

// Direct3D 11 requires constant buffer sizes in multiples of 16 bytes; the tests' sizes of 16, 96
// and 112 meet this.
QXC::ConstantBuffer* CreateConstantBuffer(std::uint64_t sizeBytes, const char* signature) {
    QXC::ConstantBuffer::Factory* factory = QXC::GetConstantBufferFactory();
    QXC::ConstantBuffer* buffer = factory != nullptr ? factory->create(sizeBytes) : nullptr;
    if (buffer == nullptr) UVQ::ThrowUnexpectedError(signature);
    if (buffer->commit() != QXC::BufferOk) {
        delete buffer;
        UVQ::ThrowUnexpectedError(signature);
    }
    return buffer;
}

} // namespace LowLevel

LowLevelBase::LowLevelBase(ORQ::GlobalsSetup* setup) : ORQ::TestBase(setup) {}

QXC::QXC_Status LowLevelBase::init() {
    Shader::SetShaderDirectory("lowlevel");
    backBufferWidth_ = ORQ::GetBackBufferWidth();
    backBufferHeight_ = ORQ::GetBackBufferHeight();
    // Both sizes must be non-zero here. For 1920 x 1080 the aspect comes out at about 1.78.
    reciprocalWidth_ = 1.0f / backBufferWidth_;
    reciprocalHeight_ = 1.0f / backBufferHeight_;
    aspect_ = backBufferWidth_ * reciprocalHeight_;

    // The device refuses zero comparison, stencil and blend codes, so the descriptions start from
    // the defaults with depth and writes off.
    D3D11_DEPTH_STENCIL_DESC depth = DefaultDepthStencilDesc();
    depth.DepthEnable = FALSE;
    depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depth.StencilEnable = FALSE;
    CreateDepthState(depth, depthStates_[0]);
    // One description is changed a field or two at a time, hence the order 1, 3, 5, 4, 2: the
    // modes without writes first, then the two with writes. Moving a call changes the state it
    // creates.
    depth.DepthEnable = TRUE;
    depth.DepthFunc = D3D11_COMPARISON_EQUAL;
    CreateDepthState(depth, depthStates_[1]);
    depth.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
    CreateDepthState(depth, depthStates_[3]);
    depth.DepthFunc = D3D11_COMPARISON_GREATER_EQUAL;
    CreateDepthState(depth, depthStates_[5]);
    depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    CreateDepthState(depth, depthStates_[4]);
    depth.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
    CreateDepthState(depth, depthStates_[2]);

    D3D11_BLEND_DESC blend = DefaultBlendDesc();
    D3D11_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[0];
    target.BlendEnable = FALSE;
    target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    CreateBlendState(blend, opaqueBlend_);
    // The four blending states also build on each other. The add operation set for the additive
    // state carries through to the last one.
    target.BlendEnable = TRUE;
    target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_ONE;
    target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_ONE;
    target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
    CreateBlendState(blend, additiveBlend_);
    // The source factor is still one from the additive state, which is what premultiplied colour
    // needs.
    target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    CreateBlendState(blend, premultipliedBlend_);
    target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    CreateBlendState(blend, alphaBlend_);
    // Result = source * f + target * (1 - f). With f = 0.25 the target keeps three quarters of its
    // value.
    target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_BLEND_FACTOR;
    target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_INV_BLEND_FACTOR;
    CreateBlendState(blend, blendFactorBlend_);

    quadVertexBuffer_ = LowLevel::CreateVertexBuffer(kQuadVertices, 4, kInitSignature);
    quadIndexBuffer_ = LowLevel::CreateIndexBuffer(kQuadIndices, kQuadIndexCount, kInitSignature);

    shader_ = Shader::CreateShader("LowLevel_PassThrough.vs", "LowLevel_Color.fs", nullptr);
    if (shader_ == nullptr) return QXC::QXC_SHADER_ERROR;

    // Direct3D checks the layout against the inputs in the vertex shader's byte code, so the
    // shader has to exist first. The layout stays bound for the derived tests' shaders too, whose
    // inputs must match it.
    const std::vector<unsigned char>& code = shader_->vertex.byteCode;
    if (FAILED(ORQ::GetD3DDevice()->CreateInputLayout(LowLevel::kQuadLayout, 3, code.data(), code.size(),
                                                      &inputLayout_))) {
        inputLayout_ = nullptr;
        UVQ::ThrowUnexpectedError(kInitSignature);
    }

    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    context->IASetInputLayout(inputLayout_);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Without a state stack these settings are skipped and init still succeeds.
    if (D3DStateStack* stack = D3DStateStack::Instance()) {
        stack->SetDepthTest(0);
        stack->SetDepthRange(0.0f, 1.0f);
        stack->SetBlendEnable(1);
        stack->SetBlendFunc(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ONE,
                            D3D11_BLEND_OP_ADD);
        stack->SetCullMode(D3D11_CULL_NONE);
    }
    return QXC::QXC_OK;
}

void LowLevelBase::beginFrame() {
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    // Bound again each frame, so a frame does not depend on what was bound since init.
    context->IASetInputLayout(inputLayout_);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ORQ::FBO::clear(nullptr, clearRed_, clearGreen_, clearBlue_, 1.0f);
    resetBindings();
}

void LowLevelBase::resetBindings() {
    // -1 equals no mode and null equals no real buffer, so the next call of each kind binds.
    currentBlendMode_ = -1;
    currentDepthMode_ = -1;
    lastVertexBuffer_ = nullptr;
    lastIndexBuffer_ = nullptr;
}

ID3D11BlendState* LowLevelBase::blendState(int mode) const {
    switch (mode) {
    case 0: return opaqueBlend_;
    case 1: return additiveBlend_;
    case 2: return alphaBlend_;
    case 3: return premultipliedBlend_;
    // SetBlendMode rejects values outside 0 to 4, so from there only mode 4 arrives here.
    default: return blendFactorBlend_;
    }
}

void LowLevelBase::SetBlendMode(int mode, float factor) {
    if (mode < 0 || mode >= kBlendModes) return;
    // Mode 4 is let through because its factor may differ from the last call, as it does for each
    // layer of the fill test.
    if (mode == currentBlendMode_ && mode != 4) return;
    const float factors[4] = {factor, factor, factor, factor};
    // For the other modes null makes Direct3D use a factor of 1 on each channel. The mask keeps
    // all samples.
    ORQ::GetD3DContext()->OMSetBlendState(blendState(mode), mode == 4 ? factors : nullptr, 0xFFFFFFFF);
    currentBlendMode_ = mode;
}

void LowLevelBase::SetDepthMode(int mode) {
    // The range check also protects the array index below.
    if (mode < 0 || mode >= kDepthModes || mode == currentDepthMode_) return;
    ORQ::GetD3DContext()->OMSetDepthStencilState(depthStates_[mode], 0);
    currentDepthMode_ = mode;
}

void LowLevelBase::DrawIndexed(QXC::VertexBuffer* vertexBuffer, QXC::IndexBuffer* indexBuffer,
                               std::uint32_t indexCount) {
    // Compares addresses, not contents. A null buffer straight after a reset would match and skip
    // the bind, so real buffers must be passed.
    if (vertexBuffer != lastVertexBuffer_) {
        // The pool's record of what is bound is cleared, because this bind makes an earlier record
        // out of date.
        VboPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
        vertexBuffer->bind(0);
        lastVertexBuffer_ = vertexBuffer;
    }
    if (indexBuffer != lastIndexBuffer_) {
        IndexBufferPool::Instance()->SetBoundIndex(BufferPool::kNothingBound);
        indexBuffer->bind();
        lastIndexBuffer_ = indexBuffer;
    }
    ORQ::GetD3DContext()->DrawIndexed(indexCount, 0, 0);
}

// Derived destructors have already run and deleted their own buffers, so only the base objects are
// left.
LowLevelBase::~LowLevelBase() { releaseBaseResources(); }

void LowLevelBase::freeResources() { releaseBaseResources(); }

void LowLevelBase::releaseBaseResources() {
    delete quadIndexBuffer_;
    quadIndexBuffer_ = nullptr;
    delete quadVertexBuffer_;
    quadVertexBuffer_ = nullptr;
    // These may point at the quad buffers just deleted, so they are cleared as well.
    lastVertexBuffer_ = nullptr;
    lastIndexBuffer_ = nullptr;
    ReleaseAndNull(additiveBlend_);
    ReleaseAndNull(alphaBlend_);
    ReleaseAndNull(blendFactorBlend_);
    ReleaseAndNull(opaqueBlend_);
    ReleaseAndNull(premultipliedBlend_);
    for (ID3D11DepthStencilState*& state : depthStates_) ReleaseAndNull(state);
    ReleaseAndNull(inputLayout_);
}

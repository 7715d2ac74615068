// The low-level base on the reference device: the quad and its layout, the blend and depth modes,
// binds skipped within a frame and repeated after the frame's reset, and the missing shader.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/device_access.h"
#include "dx11tests/lowlevel_base.h"
#include "dx11tests/uvq_buffer.h"
#include "lowlevel_fixture.h"

namespace {

// A low-level test that draws nothing by itself: render() is empty, so the draw records hold only
// what a test asks for through drawQuad(). It also gives the tests access to the clear colour.
class ProbeLowLevel : public LowLevelBase {
public:
    explicit ProbeLowLevel(ORQ::GlobalsSetup* setup) : LowLevelBase(setup) {}
    bool animate(int timeMs) override {
        currentTimeMs_ = timeMs;
        return true;
    }
    float getScore() override { return 0.0f; }
    const char* getUnit() override { return "frames"; }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void setClearColor(float r, float g, float b) {
        clearRed_ = r;
        clearGreen_ = g;
        clearBlue_ = b;
    }
    void drawQuad() {
        Shader::Bind(shader_);
        DrawIndexed(quadVertexBuffer_, quadIndexBuffer_, kQuadIndexCount);
    }

protected:
    void render() override {}
};

// The cast relies on the fixture's InstallBufferFactories(), which runs before a test creates its
// buffers; for another buffer class it would yield null and the call would fail.
ID3D11Buffer* D3DBuffer(QXC::VertexBuffer* buffer) { return dynamic_cast<UVQ::UVQBuffer*>(buffer)->GetBuffer(); }

class LowLevelBaseTest : public lowleveltesting::LowLevelFixture {
protected:
    ProbeLowLevel& makeTest() {
        test_ = std::make_unique<ProbeLowLevel>(&setup_);
        return *test_;
    }
    void TearDown() override {
        // The test object goes first, because the fixture's TearDown() releases the device state
        // and the clock, and the object may still own buffers by then.
        test_.reset();
        LowLevelFixture::TearDown();
    }
    std::unique_ptr<ProbeLowLevel> test_;
};

// Follows one quad from the buffers filled by Initialize() to the recorded draw. The vertex and
// index bytes are compared exactly, the clear colour is read back from the back buffer, and a
// single draw then shows which buffers, layout and states were bound.
TEST_F(LowLevelBaseTest, InitMakesTheQuadItsLayoutAndTheBackBufferMeasures) {
    ProbeLowLevel& test = makeTest();
    ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
    EXPECT_EQ(Shader::GetCurrentDirectory(), "lowlevel/");
    EXPECT_FLOAT_EQ(test.GetBackBufferWidth(), 1920.0f);
    EXPECT_FLOAT_EQ(test.GetBackBufferHeight(), 1080.0f);
    EXPECT_FLOAT_EQ(test.GetReciprocalWidth(), 1.0f / 1920.0f);
    EXPECT_FLOAT_EQ(test.GetReciprocalHeight(), 1.0f / 1080.0f);
    EXPECT_NEAR(test.GetAspect(), 1.7778f, 1e-4f);

    const std::vector<BYTE> vertices = host_.bytes(D3DBuffer(test.GetQuadVertexBuffer()));
    // Four vertices of nine floats each: position, texture coordinate, and a colour that repeats
    // the coordinate in red and green. Nine floats of 4 bytes give the stride of 36 checked below.
    // The corners run bottom left, top left, bottom right, top right.
    const float expected[36] = {-1, -1, 0, 0, 0, 0, 0, 0, 1, -1, 1, 0, 0, 1, 0, 1, 0, 1,
                                1, -1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1};
    ASSERT_EQ(vertices.size(), sizeof(expected));
    EXPECT_EQ(std::memcmp(vertices.data(), expected, sizeof(expected)), 0);
    const std::vector<BYTE> indices =
        host_.bytes(dynamic_cast<UVQ::UVQBuffer*>(test.GetQuadIndexBuffer())->GetBuffer());
    // The two triangles share the diagonal 1-2 and wind in opposite directions, so culling either
    // face would lose one of them; hence the check for CULL_NONE below.
    const std::uint16_t expectedIndices[6] = {0, 1, 2, 1, 2, 3};
    ASSERT_EQ(indices.size(), sizeof(expectedIndices));
    EXPECT_EQ(std::memcmp(indices.data(), expectedIndices, sizeof(expectedIndices)), 0);

    test.setClearColor(0.25f, 0.5f, 0.75f);
    test.beginFrame();
    ID3D11Resource* target = nullptr;
    // GetResource() adds a reference, which the Release() below gives back once the bytes are
    // copied out.
    host_.context().renderTargetView()->GetResource(&target);
    const std::vector<BYTE> backBuffer = host_.bytes(target);
    target->Release();
    ASSERT_GE(backBuffer.size(), 4u);
    // 0.25 × 255 = 63.75 rounds to 64, 127.5 to 128 and 191.25 to 191. Alpha comes out as 255
    // although setClearColor() does not set it.
    EXPECT_EQ(backBuffer[0], 64);
    EXPECT_EQ(backBuffer[1], 128);
    EXPECT_EQ(backBuffer[2], 191);
    EXPECT_EQ(backBuffer[3], 255);

    clearDraws();
    test.drawQuad();
    ASSERT_EQ(draws().size(), 1u);
    const d3dref::DrawRecord& draw = draws()[0];
    EXPECT_EQ(draw.kind, d3dref::DrawKind::DrawIndexed);
    EXPECT_EQ(draw.indexCount, 6u);
    EXPECT_EQ(draw.startIndex, 0u);
    EXPECT_EQ(draw.baseVertex, 0);
    EXPECT_EQ(draw.inputLayout, id(test.GetInputLayout()));
    EXPECT_EQ(draw.topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ASSERT_FALSE(draw.vertexBuffers.empty());
    EXPECT_EQ(draw.vertexBuffers[0].buffer, id(D3DBuffer(test.GetQuadVertexBuffer())));
    EXPECT_EQ(draw.vertexBuffers[0].stride, 36u);
    EXPECT_EQ(draw.indexFormat, DXGI_FORMAT_R16_UINT);
    EXPECT_EQ(draw.rasterizer.CullMode, D3D11_CULL_NONE);

    // The pointers must read as null after the release, not just refer to freed objects.
    test.freeResources();
    EXPECT_EQ(test.GetQuadVertexBuffer(), nullptr);
    EXPECT_EQ(test.GetInputLayout(), nullptr);
}

// Each case begins a new frame, which forgets the current mode, and clears the records, so
// draws()[0] is the one draw made under the mode being tested.
TEST_F(LowLevelBaseTest, EachModeBindsItsState) {
    ProbeLowLevel& test = makeTest();
    ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
    struct BlendCase {
        int mode;
        BOOL enabled;
        D3D11_BLEND source;
        D3D11_BLEND destination;
    };
    const BlendCase blends[] = {
        {0, FALSE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO},
        {1, TRUE, D3D11_BLEND_ONE, D3D11_BLEND_ONE},
        {2, TRUE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA},
        {3, TRUE, D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA},
        {4, TRUE, D3D11_BLEND_BLEND_FACTOR, D3D11_BLEND_INV_BLEND_FACTOR},
    };
    for (const BlendCase& c : blends) {
        SCOPED_TRACE(c.mode);
        test.beginFrame();
        clearDraws();
        test.SetBlendMode(c.mode, 0.25f);
        test.drawQuad();
        const D3D11_RENDER_TARGET_BLEND_DESC& target = draws()[0].blend.RenderTarget[0];
        EXPECT_EQ(target.BlendEnable, c.enabled);
        EXPECT_EQ(target.RenderTargetWriteMask, 0x0F);
        EXPECT_EQ(draws()[0].sampleMask, 0xFFFFFFFFu);
        // With blending off the factors have no effect, so the ONE and ZERO listed for mode 0 are
        // not compared.
        if (c.enabled) {
            EXPECT_EQ(target.SrcBlend, c.source);
            EXPECT_EQ(target.DestBlend, c.destination);
            EXPECT_EQ(target.SrcBlendAlpha, c.source);
            EXPECT_EQ(target.DestBlendAlpha, c.destination);
            EXPECT_EQ(target.BlendOp, D3D11_BLEND_OP_ADD);
            EXPECT_EQ(target.BlendOpAlpha, D3D11_BLEND_OP_ADD);
        }
        // The same 0.25 is passed in each case, but only mode 4 blends with the constant factor.
        if (c.mode == 4) {
            EXPECT_FLOAT_EQ(draws()[0].blendFactor[2], 0.25f);
        }
    }

    struct DepthCase {
        int mode;
        BOOL enabled;
        D3D11_DEPTH_WRITE_MASK write;
        D3D11_COMPARISON_FUNC func;
    };
    // The 0 in the first row is no valid comparison function, only a filler; the function is not
    // compared while depth testing is off.
    const DepthCase depths[] = {
        {0, FALSE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_FUNC(0)},
        {1, TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_EQUAL},
        {2, TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS_EQUAL},
        {3, TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS_EQUAL},
        {4, TRUE, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_GREATER_EQUAL},
        {5, TRUE, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_GREATER_EQUAL},
    };
    for (const DepthCase& c : depths) {
        SCOPED_TRACE(c.mode);
        test.beginFrame();
        clearDraws();
        test.SetDepthMode(c.mode);
        test.drawQuad();
        const d3dref::DrawRecord& draw = draws()[0];
        EXPECT_EQ(draw.depthStencil.DepthEnable, c.enabled);
        EXPECT_EQ(draw.depthStencil.DepthWriteMask, c.write);
        if (c.enabled) {
            EXPECT_EQ(draw.depthStencil.DepthFunc, c.func);
        }
        EXPECT_FALSE(draw.depthStencil.StencilEnable);
        EXPECT_EQ(draw.stencilRef, 0u);
        EXPECT_EQ(test.GetCurrentDepthMode(), c.mode);
    }

    // Values outside the tables change nothing.
    test.SetBlendMode(3, 1.0f);
    // Blend modes run from 0 to 4 and depth modes from 0 to 5, so 5, -1 and 6 lie just outside.
    test.SetBlendMode(5, 1.0f);
    test.SetBlendMode(-1, 1.0f);
    test.SetDepthMode(6);
    EXPECT_EQ(test.GetCurrentBlendMode(), 3);
    // This 5 is left from the last case of the loop, as no new frame has begun since.
    EXPECT_EQ(test.GetCurrentDepthMode(), 5);
}

TEST_F(LowLevelBaseTest, RepeatedBindsAreSkippedUntilTheFrameResets) {
    ProbeLowLevel& test = makeTest();
    ASSERT_EQ(test.Initialize(), QXC::QXC_OK);
    ID3D11DeviceContext* context = ORQ::GetD3DContext();
    test.beginFrame();
    clearDraws();

    // A state bound behind the base's back shows whether a repeat binds again.
    test.SetBlendMode(2, 1.0f);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    test.SetBlendMode(2, 1.0f);
    test.drawQuad();
    // A state id of 0 means that the null state set directly on the context is still bound, so the
    // second SetBlendMode(2) did not reach the context.
    EXPECT_EQ(draws().back().blendState, 0u) << "alpha twice binds once";

    test.SetBlendMode(4, 0.5f);
    context->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
    // The mode is the same but the factor changes from 0.5 to 0.125; skipping the bind on the mode
    // alone would lose the new factor.
    test.SetBlendMode(4, 0.125f);
    test.drawQuad();
    EXPECT_NE(draws().back().blendState, 0u) << "the blend-factor mode binds every time";
    EXPECT_FLOAT_EQ(draws().back().blendFactor[0], 0.125f);

    test.SetDepthMode(0);
    context->OMSetDepthStencilState(nullptr, 0);
    test.SetDepthMode(0);
    test.drawQuad();
    EXPECT_EQ(draws().back().depthStencilState, 0u);
    // Drops the remembered mode, so the same call that was skipped above reaches the context this
    // time.
    test.resetBindings();
    test.SetDepthMode(0);
    test.drawQuad();
    EXPECT_NE(draws().back().depthStencilState, 0u) << "after the reset mode 0 binds again";

    // The same buffers twice: bound once (the pools' marks stay), drawn twice.
    test.resetBindings();
    clearDraws();
    test.drawQuad();
    // Binding the quad's own buffers clears the mark in both pools, since whatever the pools had
    // bound has been replaced.
    EXPECT_EQ(VboPool::Instance()->GetBoundIndex(), BufferPool::kNothingBound);
    EXPECT_EQ(IndexBufferPool::Instance()->GetBoundIndex(), BufferPool::kNothingBound);
    // The 7 is planted as a witness: a real bind would put kNothingBound back, so finding 7 after
    // the next draw proves that the bind was skipped.
    VboPool::Instance()->SetBoundIndex(7);
    IndexBufferPool::Instance()->SetBoundIndex(7);
    test.drawQuad();
    EXPECT_EQ(draws().size(), 2u);
    EXPECT_EQ(VboPool::Instance()->GetBoundIndex(), 7u);
    EXPECT_EQ(IndexBufferPool::Instance()->GetBoundIndex(), 7u);

    test.beginFrame();
    // -1 matches none of the modes, so whichever one a frame sets first is bound.
    EXPECT_EQ(test.GetCurrentBlendMode(), -1);
    EXPECT_EQ(test.GetCurrentDepthMode(), -1);
    test.drawQuad();
    EXPECT_EQ(VboPool::Instance()->GetBoundIndex(), BufferPool::kNothingBound) << "a new frame binds again";
}

TEST_F(LowLevelBaseTest, MissingPassThroughShaderIsAShaderError) {
    // The process id keeps test programs running side by side out of each other's folder.
    const std::string empty = ::testing::TempDir() + "dx11_lowlevel_empty_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(empty);
    QXC::File::SetWorkingDirectory(empty);
    ProbeLowLevel& test = makeTest();
    // EXPECT instead of ASSERT, so that the folder is removed even when the status is wrong.
    EXPECT_EQ(test.Initialize(), QXC::QXC_SHADER_ERROR);
    EXPECT_EQ(test.GetStatus(), QXC::QXC_SHADER_ERROR);
    std::filesystem::remove_all(empty);
}

} // namespace

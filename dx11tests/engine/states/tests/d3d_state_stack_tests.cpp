// The render-state stack on the reference device: each setter changes one field of the bound
// state, push and pop restore exactly what was bound, and failures keep the previous binding.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/testing/reference_host.h"

namespace {

// What the context has bound, read back with the Get calls (references released at once).
struct Bound {
    // The three object pointers are borrowed once the constructor has run. Comparing addresses
    // always works, but reading a description needs the object to be still held by the context or
    // by a saved record.
    ID3D11BlendState* blend = nullptr;
    float factor[4] = {};
    UINT sampleMask = 0;
    ID3D11DepthStencilState* depthStencil = nullptr;
    UINT stencilRef = 0;
    ID3D11RasterizerState* rasterizer = nullptr;
    UINT viewportCount = 0;
    D3D11_VIEWPORT viewports[2] = {};

    explicit Bound(ID3D11DeviceContext* context) {
        context->OMGetBlendState(&blend, factor, &sampleMask);
        context->OMGetDepthStencilState(&depthStencil, &stencilRef);
        context->RSGetState(&rasterizer);
        // A null array asks only for the number of bound viewports.
        context->RSGetViewports(&viewportCount, nullptr);
        // Room for two, so that a second viewport would be seen; entries beyond the bound ones
        // stay zero.
        UINT count = 2;
        context->RSGetViewports(&count, viewports);
        for (IUnknown* object : {static_cast<IUnknown*>(blend), static_cast<IUnknown*>(depthStencil),
                                 static_cast<IUnknown*>(rasterizer)})
            if (object) object->Release();
    }
    // Needs a bound object, like the two functions below: `blend` is null while the default state
    // is in use.
    D3D11_BLEND_DESC blendDesc() const {
        D3D11_BLEND_DESC desc{};
        blend->GetDesc(&desc);
        return desc;
    }
    D3D11_DEPTH_STENCIL_DESC depthStencilDesc() const {
        D3D11_DEPTH_STENCIL_DESC desc{};
        depthStencil->GetDesc(&desc);
        return desc;
    }
    D3D11_RASTERIZER_DESC rasterizerDesc() const {
        D3D11_RASTERIZER_DESC desc{};
        rasterizer->GetDesc(&desc);
        return desc;
    }
};

// Field by field: the descriptions have padding bytes that copies need not keep.
bool same(const D3D11_RENDER_TARGET_BLEND_DESC& a, const D3D11_RENDER_TARGET_BLEND_DESC& b) {
    return a.BlendEnable == b.BlendEnable && a.SrcBlend == b.SrcBlend && a.DestBlend == b.DestBlend &&
           a.BlendOp == b.BlendOp && a.SrcBlendAlpha == b.SrcBlendAlpha && a.DestBlendAlpha == b.DestBlendAlpha &&
           a.BlendOpAlpha == b.BlendOpAlpha && a.RenderTargetWriteMask == b.RenderTargetWriteMask;
}
bool same(const D3D11_BLEND_DESC& a, const D3D11_BLEND_DESC& b) {
    if (a.AlphaToCoverageEnable != b.AlphaToCoverageEnable || a.IndependentBlendEnable != b.IndependentBlendEnable)
        return false;
    // Comparing all eight targets also proves that a setter for target 0 left the other seven
    // alone.
    for (int i = 0; i < 8; ++i)
        if (!same(a.RenderTarget[i], b.RenderTarget[i])) return false;
    return true;
}
bool same(const D3D11_DEPTH_STENCILOP_DESC& a, const D3D11_DEPTH_STENCILOP_DESC& b) {
    return a.StencilFailOp == b.StencilFailOp && a.StencilDepthFailOp == b.StencilDepthFailOp &&
           a.StencilPassOp == b.StencilPassOp && a.StencilFunc == b.StencilFunc;
}
// The two faces go through the stencil operation overload above.
bool same(const D3D11_DEPTH_STENCIL_DESC& a, const D3D11_DEPTH_STENCIL_DESC& b) {
    return a.DepthEnable == b.DepthEnable && a.DepthWriteMask == b.DepthWriteMask && a.DepthFunc == b.DepthFunc &&
           a.StencilEnable == b.StencilEnable && a.StencilReadMask == b.StencilReadMask &&
           a.StencilWriteMask == b.StencilWriteMask && same(a.FrontFace, b.FrontFace) && same(a.BackFace, b.BackFace);
}
// No padding in these two.
bool same(const D3D11_RASTERIZER_DESC& a, const D3D11_RASTERIZER_DESC& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const D3D11_VIEWPORT& a, const D3D11_VIEWPORT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const D3D11_RECT& a, const D3D11_RECT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Gives each test a fresh reference device and helpers that bind states directly on the context,
// bypassing the stack. Tests mostly use a local D3DStateStack, which ends with the test body,
// before host_ is destroyed.
class StateStackTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a host without a device.
    void SetUp() override { ASSERT_TRUE(host_.isValid()); }
    // Deletes an installed stack, even after a failed test, while the device behind its saved
    // states still exists. Local stacks are not affected.
    void TearDown() override { D3DStateStack::Install(nullptr); }

    ID3D11DeviceContext* context() { return host_.immediate(); }
    // Indexing the returned map gives 0 for a kind that has no entry, so a count of none needs no
    // special case.
    UINT liveStates(const char* kind) { return host_.inspection()->LiveObjectsByKind()[kind]; }

    // Binds a blend state with the description, factor and mask; the context keeps the only
    // reference.
    void bindBlend(const D3D11_BLEND_DESC& desc, const float factor[4], UINT mask) {
        // A failed ASSERT leaves only this helper, not the calling test, and needs a function
        // returning void; the other two binders work the same way.
        ID3D11BlendState* state = nullptr;
        ASSERT_EQ(host_.device()->CreateBlendState(&desc, &state), S_OK);
        context()->OMSetBlendState(state, factor, mask);
        state->Release();
    }
    void bindDepthStencil(const D3D11_DEPTH_STENCIL_DESC& desc, UINT ref) {
        ID3D11DepthStencilState* state = nullptr;
        ASSERT_EQ(host_.device()->CreateDepthStencilState(&desc, &state), S_OK);
        context()->OMSetDepthStencilState(state, ref);
        state->Release();
    }
    void bindRasterizer(const D3D11_RASTERIZER_DESC& desc) {
        ID3D11RasterizerState* state = nullptr;
        ASSERT_EQ(host_.device()->CreateRasterizerState(&desc, &state), S_OK);
        context()->RSSetState(state);
        state->Release();
    }
    // Null objects select the default states, and the null factor means (1, 1, 1, 1). The stencil
    // reference becomes 0; viewports are not touched.
    void unbindAll() {
        context()->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
        context()->OMSetDepthStencilState(nullptr, 0);
        context()->RSSetState(nullptr);
    }

    dx11testing::ReferenceHost host_;
};

// The starting factor 0.5 and reference 7 differ from what the constructor sets, and mask 0x0F
// differs from the default mask, so a value wrongly kept or reset would show.
TEST_F(StateStackTest, ConstructorZeroesTheBlendFactorAndSetsStencilReferenceOne) {
    const float factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    bindBlend(DefaultBlendDesc(), factor, 0x0F);
    bindDepthStencil(DefaultDepthStencilDesc(), 7);
    const Bound before(context());

    D3DStateStack stack;
    const Bound after(context());
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.sampleMask, 0x0Fu);
    for (float f : after.factor) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(after.depthStencil, before.depthStencil);
    EXPECT_EQ(after.stencilRef, 1u);

    unbindAll();
    // Second case: with no objects bound the constructor must bind null again, not a new default
    // object, and still set the reference to 1.
    D3DStateStack onNothing;
    const Bound empty(context());
    EXPECT_EQ(empty.blend, nullptr);
    EXPECT_EQ(empty.depthStencil, nullptr);
    EXPECT_EQ(empty.stencilRef, 1u);
}

TEST_F(StateStackTest, BlendSettersStartFromTheDefaultsAndChangeRenderTargetZeroOnly) {
    D3DStateStack stack;
    // No blend state has been bound yet, so the setter has to start from DefaultBlendDesc.
    stack.SetBlendEnable(1);
    D3D11_BLEND_DESC expected = DefaultBlendDesc();
    expected.RenderTarget[0].BlendEnable = TRUE;
    EXPECT_TRUE(same(Bound(context()).blendDesc(), expected));

    stack.SetBlendEnable(0);
    // Each call reads back what the previous one bound, so the final description has to contain
    // the edits of all three calls.
    stack.SetBlendFunc(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_SUBTRACT, D3D11_BLEND_ZERO,
                       D3D11_BLEND_ONE, D3D11_BLEND_OP_MAX);
    stack.SetColorWriteMask(0);
    expected.RenderTarget[0] = {FALSE, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_SUBTRACT,
                                D3D11_BLEND_ZERO, D3D11_BLEND_ONE, D3D11_BLEND_OP_MAX, 0};
    EXPECT_TRUE(same(Bound(context()).blendDesc(), expected));
}

TEST_F(StateStackTest, SettersKeepBlendFactorSampleMaskAndStencilReference) {
    D3DStateStack stack;
    const float factor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Bound after the stack is constructed, because the constructor would reset the factor to 0
    // and the reference to 1.
    bindBlend(DefaultBlendDesc(), factor, 0x3);
    bindDepthStencil(DefaultDepthStencilDesc(), 9);

    stack.SetBlendEnable(1);
    stack.SetDepthTest(0);
    stack.SetDepthFunc(D3D11_COMPARISON_GREATER_EQUAL);
    stack.SetDepthWrite(D3D11_DEPTH_WRITE_MASK_ZERO);

    // One snapshot after four setters: the blend values passed through one change, the stencil
    // reference through three.
    const Bound bound(context());
    EXPECT_EQ(bound.sampleMask, 0x3u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bound.factor[i], factor[i]);
    EXPECT_EQ(bound.stencilRef, 9u);
    D3D11_DEPTH_STENCIL_DESC expected = DefaultDepthStencilDesc();
    expected.DepthEnable = FALSE;
    expected.DepthFunc = D3D11_COMPARISON_GREATER_EQUAL;
    expected.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    EXPECT_TRUE(same(bound.depthStencilDesc(), expected));
}

TEST_F(StateStackTest, FrontFaceArgumentOneMeansClockwise) {
    struct Case {
        int argument;
        BOOL counterClockwise;
    };
    // The argument 2 shows that the test is against zero, not for equality with 1.
    const Case cases[] = {{1, FALSE}, {0, TRUE}, {2, FALSE}};
    D3DStateStack stack;
    // Set once before the loop, so each pass also checks that SetFrontFace keeps the cull mode.
    stack.SetCullMode(D3D11_CULL_NONE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        stack.SetFrontFace(c.argument);
        D3D11_RASTERIZER_DESC expected = DefaultRasterizerDesc();
        expected.CullMode = D3D11_CULL_NONE;
        expected.FrontCounterClockwise = c.counterClockwise;
        EXPECT_TRUE(same(Bound(context()).rasterizerDesc(), expected));
    }
}

// The viewport starts with depth range 0.25 to 0.75. SetDepthRange makes it 0 to 0.5 at the same
// place, then SetViewportRect moves it to {1, 2, 64, 32}, and the range must still be 0 to 0.5.
TEST_F(StateStackTest, ViewportRectAndDepthRangeKeepEachOther) {
    D3DStateStack stack;
    const D3D11_VIEWPORT start{10, 20, 300, 200, 0.25f, 0.75f};
    stack.SetViewport(&start);

    stack.SetDepthRange(0.0f, 0.5f);
    D3D11_VIEWPORT expected{10, 20, 300, 200, 0.0f, 0.5f};
    EXPECT_TRUE(same(Bound(context()).viewports[0], expected));

    const float rect[4] = {1, 2, 64, 32};
    stack.SetViewportRect(rect);
    expected = {1, 2, 64, 32, 0.0f, 0.5f};
    EXPECT_TRUE(same(Bound(context()).viewports[0], expected));
}

TEST_F(StateStackTest, PopRestoresExactlyWhatPushSaw) {
    const float factor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    D3DStateStack stack;
    // All bindings differ from what the constructor leaves: factor, mask 0x7, reference 4 and a
    // wireframe rasterizer. Only a real restore can bring them back.
    bindBlend(DefaultBlendDesc(), factor, 0x7);
    bindDepthStencil(DefaultDepthStencilDesc(), 4);
    D3D11_RASTERIZER_DESC wire = DefaultRasterizerDesc();
    wire.FillMode = D3D11_FILL_WIREFRAME;
    bindRasterizer(wire);
    // Two viewports, to show that Push records just the first.
    const D3D11_VIEWPORT viewports[2] = {{5, 6, 70, 80, 0.1f, 0.9f}, {1, 1, 2, 2, 0, 1}};
    context()->RSSetViewports(2, viewports);
    const Bound before(context());

    stack.Push();
    // Disturbs all three state objects and both halves of the viewport before Pop.
    stack.SetBlendEnable(1);
    stack.SetColorWriteMask(0);
    stack.SetDepthTest(0);
    stack.SetCullMode(D3D11_CULL_FRONT);
    stack.SetFrontFace(0);
    const float rect[4] = {0, 0, 8, 8};
    stack.SetViewportRect(rect);
    stack.SetDepthRange(0.5f, 0.5f);
    // Scissor rectangles are not part of a record, so this one must survive Pop.
    const D3D11_RECT scissor{1, 2, 3, 4};
    context()->RSSetScissorRects(1, &scissor);
    stack.Pop();

    const Bound after(context());
    // Addresses are compared, not descriptions: Pop has to bind the saved object itself. The
    // record's references kept these objects alive while others were bound.
    EXPECT_EQ(after.blend, before.blend);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after.factor[i], factor[i]);
    EXPECT_EQ(after.sampleMask, 0x7u);
    EXPECT_EQ(after.depthStencil, before.depthStencil);
    EXPECT_EQ(after.stencilRef, 4u);
    EXPECT_EQ(after.rasterizer, before.rasterizer);
    EXPECT_TRUE(same(after.viewports[0], viewports[0]));
    // Only viewport 0 is saved; the scissor rectangle set inside stays.
    EXPECT_EQ(after.viewportCount, 1u);
    UINT scissorCount = 1;
    D3D11_RECT kept{};
    context()->RSGetScissorRects(&scissorCount, &kept);
    EXPECT_TRUE(same(kept, scissor));
}

// The outer record holds no blend state and cull mode NONE; the inner one holds blending enabled
// and NONE. The first Pop therefore undoes only CULL_FRONT, and the second brings back the null
// blend state.
TEST_F(StateStackTest, NestedPushesPopInReverseOrderAndNullBindingsComeBack) {
    unbindAll();
    D3DStateStack stack;
    stack.SetCullMode(D3D11_CULL_NONE);
    stack.Push();  // rasterizer bound, blend none
    stack.SetBlendEnable(1);
    stack.Push();
    stack.SetCullMode(D3D11_CULL_FRONT);
    stack.Pop();
    EXPECT_EQ(Bound(context()).rasterizerDesc().CullMode, D3D11_CULL_NONE);
    EXPECT_TRUE(Bound(context()).blendDesc().RenderTarget[0].BlendEnable);
    stack.Pop();
    EXPECT_EQ(Bound(context()).blend, nullptr);

    // Both records are gone by now, so the next Pop meets an empty stack and must leave the
    // bindings alone.
    const Bound before(context());
    stack.Pop();  // empty: nothing happens
    const Bound after(context());
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.rasterizer, before.rasterizer);
    EXPECT_EQ(after.stencilRef, before.stencilRef);
}

TEST_F(StateStackTest, PushStateAppliesTheWholeDescriptionWithStencilReferenceOne) {
    D3DStateStack stack;
    // Reference 6 differs from the 1 that PushState binds, so the value goes 6, 1 and, after Pop,
    // 6 again.
    bindDepthStencil(DefaultDepthStencilDesc(), 6);
    // One field of each state is moved away from its default, so a part that was not applied would
    // fail its comparison.
    D3DStateDesc desc;
    desc.blend.RenderTarget[0].BlendEnable = TRUE;
    desc.blendFactor[2] = 0.5f;
    desc.sampleMask = 0x1;
    desc.depthStencil.DepthFunc = D3D11_COMPARISON_ALWAYS;
    desc.rasterizer.CullMode = D3D11_CULL_NONE;
    desc.viewport = {0, 0, 128, 64, 0, 1};

    stack.PushState(desc);
    const Bound bound(context());
    EXPECT_TRUE(same(bound.blendDesc(), desc.blend));
    EXPECT_EQ(bound.factor[2], 0.5f);
    EXPECT_EQ(bound.sampleMask, 0x1u);
    EXPECT_TRUE(same(bound.depthStencilDesc(), desc.depthStencil));
    EXPECT_EQ(bound.stencilRef, 1u);
    EXPECT_TRUE(same(bound.rasterizerDesc(), desc.rasterizer));
    EXPECT_TRUE(same(bound.viewports[0], desc.viewport));

    stack.Pop();
    EXPECT_EQ(Bound(context()).stencilRef, 6u);
}

// Pins the values that the setters fall back on when nothing is bound; a change to the default
// functions would alter the result of a first setter call.
TEST_F(StateStackTest, DefaultStateDescriptionIsTheDirect3DDefaultWithAUnitViewport) {
    const D3DStateDesc desc;
    EXPECT_TRUE(same(desc.blend, DefaultBlendDesc()));
    EXPECT_EQ(desc.sampleMask, 0xFFFFFFFFu);
    for (float f : desc.blendFactor) EXPECT_EQ(f, 0.0f);
    const D3D11_VIEWPORT unit{0, 0, 1, 1, 0, 1};
    EXPECT_TRUE(same(desc.viewport, unit));
    EXPECT_TRUE(DefaultDepthStencilDesc().DepthEnable);
    EXPECT_EQ(DefaultDepthStencilDesc().DepthFunc, D3D11_COMPARISON_LESS);
    EXPECT_FALSE(DefaultDepthStencilDesc().StencilEnable);
    EXPECT_EQ(DefaultRasterizerDesc().CullMode, D3D11_CULL_BACK);
    EXPECT_TRUE(DefaultRasterizerDesc().DepthClipEnable);
    // 0x0F is the four channel bits together: 1 + 2 + 4 + 8.
    for (const auto& target : DefaultBlendDesc().RenderTarget) EXPECT_EQ(target.RenderTargetWriteMask, 0x0F);
}

TEST_F(StateStackTest, FailedCreationsKeepThePreviousBinding) {
    D3DStateStack stack;
    stack.SetCullMode(D3D11_CULL_FRONT);
    stack.SetDepthFunc(D3D11_COMPARISON_EQUAL);
    const Bound before(context());

    // Zero is a member of neither enumeration, and 0xFF has bits beyond the four colour channels,
    // so the device refuses all three descriptions.
    stack.SetCullMode(static_cast<D3D11_CULL_MODE>(0));
    stack.SetDepthFunc(static_cast<D3D11_COMPARISON_FUNC>(0));
    stack.SetColorWriteMask(0xFF);
    Bound after(context());
    // An unchanged address shows that no Set call with another object followed the failed
    // creation.
    EXPECT_EQ(after.rasterizer, before.rasterizer);
    EXPECT_EQ(after.depthStencil, before.depthStencil);
    EXPECT_EQ(after.blend, before.blend);

    // Only the blend part is invalid. The blend binding must stay while the rasterizer part is
    // still applied, since PushState creates each kind on its own.
    D3DStateDesc broken;
    broken.blend.RenderTarget[0].RenderTargetWriteMask = 0xFF;
    broken.rasterizer.CullMode = D3D11_CULL_NONE;
    stack.PushState(broken);
    after = Bound(context());
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.rasterizerDesc().CullMode, D3D11_CULL_NONE);
    // The record was pushed despite the failed creation, so it has to be popped as usual.
    stack.Pop();
}

TEST_F(StateStackTest, RecordsHoldTheirStatesUntilPoppedOrDropped) {
    unbindAll();
    D3D11_RASTERIZER_DESC desc = DefaultRasterizerDesc();
    // A depth bias of 3 makes the state recognisable when it is read back after Pop.
    desc.DepthBias = 3;
    {
        D3DStateStack stack;
        bindRasterizer(desc);
        stack.Push();
        // Drops the context's reference, so the one in the record is the last that keeps the
        // object alive.
        context()->RSSetState(nullptr);
        EXPECT_EQ(liveStates("RasterizerState"), 1u) << "the record keeps the unbound state alive";
        stack.Pop();
        EXPECT_EQ(Bound(context()).rasterizerDesc().DepthBias, 3);
        // Pop gave its reference back after binding, so unbinding now must bring the count to 0.
        context()->RSSetState(nullptr);
        EXPECT_EQ(liveStates("RasterizerState"), 0u);

        bindRasterizer(desc);
        // Never popped: the end of the scope destroys the stack with this record still in it.
        stack.Push();
        context()->RSSetState(nullptr);
    }
    EXPECT_EQ(liveStates("RasterizerState"), 0u) << "a dropped record releases its reference";
    EXPECT_EQ(Bound(context()).rasterizer, nullptr) << "a dropped record is not restored";
}

TEST_F(StateStackTest, InstallReplacesTheCurrentStack) {
    EXPECT_EQ(D3DStateStack::Instance(), nullptr);
    auto* first = new D3DStateStack;
    D3DStateStack::Install(first);
    EXPECT_EQ(D3DStateStack::Instance(), first);
    // Installing the current stack again must not delete it; the Push on `first` below relies on
    // that.
    D3DStateStack::Install(first);
    EXPECT_EQ(D3DStateStack::Instance(), first);

    D3D11_RASTERIZER_DESC desc = DefaultRasterizerDesc();
    desc.DepthBias = 5;
    bindRasterizer(desc);
    // After the next line unbinds the state, this record holds its last reference, so the live
    // count reveals whether the old stack was deleted.
    first->Push();
    context()->RSSetState(nullptr);
    // Constructed while `first` is still current. The constructor touches blend and depth-stencil
    // bindings only, so it does not affect the rasterizer count.
    auto* second = new D3DStateStack;
    D3DStateStack::Install(second);
    EXPECT_EQ(D3DStateStack::Instance(), second);
    EXPECT_EQ(liveStates("RasterizerState"), 0u) << "the replaced stack was deleted";
    D3DStateStack::Install(nullptr);
    EXPECT_EQ(D3DStateStack::Instance(), nullptr);
}

} // namespace

// The device globals on the reference device: the defaults a new context starts from, what
// retiring a context drops, the platform object and roots, and the back-buffer operations.

#include <d3dcompiler.h>
#include <d3dref/reference_device.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <qxc/file.h>
#include <qxc/math_utils.h>
#include <qxc/os.h>

#include "dx11tests/buffer_pool.h"
#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/device_access.h"
#include "dx11tests/device_globals.h"
#include "dx11tests/qxc_buffers.h"
#include "dx11tests/shader.h"
#include "dx11tests/testing/reference_host.h"

namespace {

// The context, state stack and file roots are process-wide while the host belongs to one test, so
// TearDown has to undo what a test left behind before the next one runs.
class DeviceGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host_.isValid());
        ASSERT_NE(host_.inspection(), nullptr);
    }
    void TearDown() override {
        // Runs while host_ is still alive: members are destroyed after TearDown, and retiring a
        // context needs its device.
        ORQ::DestroyGlobals();
        // DestroyGlobals leaves the state stack installed, so it is removed separately.
        D3DStateStack::Install(nullptr);
        QXC::File::ClearDataPaths();
    }

    // Counts the device's live objects of one kind; a kind missing from the map counts as zero.
    UINT live(const char* kind) {
        const auto counts = host_.inspection()->LiveObjectsByKind();
        const auto found = counts.find(kind);
        return found == counts.end() ? 0 : found->second;
    }
    // Bound pixel-stage view at slot 0, its reference released at once.
    ID3D11ShaderResourceView* boundPixelView() {
        ID3D11ShaderResourceView* view = nullptr;
        host_.immediate()->PSGetShaderResources(0, 1, &view);
        // The getter added a reference, which would distort the live counts if kept. The returned
        // pointer serves comparisons only.
        if (view) view->Release();
        return view;
    }
    // Binds a small texture's view at pixel slot 0 so that a ClearState shows.
    void bindSomeView() {
        D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                  D3D11_BIND_SHADER_RESOURCE, 0, 0};
        ID3D11Texture2D* texture = nullptr;
        // A failed ASSERT leaves this helper, not the calling test.
        ASSERT_EQ(host_.device()->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        ID3D11ShaderResourceView* view = nullptr;
        ASSERT_EQ(host_.device()->CreateShaderResourceView(texture, nullptr, &view), S_OK);
        host_.immediate()->PSSetShaderResources(0, 1, &view);
        // From here the binding keeps the view alive and the view keeps the texture alive, so
        // unbinding frees both.
        view->Release();
        texture->Release();
    }
    // A cached vertex shader, loaded from a compiled file in a temporary read root.
    void cacheVertexShader() {
        ID3DBlob* code = nullptr;
        // The array includes the terminating null, hence the length of sizeof minus one in the
        // compile call.
        const char source[] = "float4 main(float2 p : POSITION) : SV_Position { return float4(p, 0.0, 1.0); }";
        ASSERT_EQ(D3DCompile(source, sizeof(source) - 1, "v.vs", nullptr, nullptr, "main", "vs_5_0", 0, 0, &code,
                             nullptr),
                  S_OK);
        std::filesystem::create_directories(root_ / "shaders_dx_bin");
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before the loader opens it.
        std::ofstream(root_ / "shaders_dx_bin" / "v.vs.cso", std::ios::binary)
            .write(static_cast<const char*>(code->GetBufferPointer()), static_cast<std::streamsize>(code->GetBufferSize()));
        code->Release();
        QXC::File::ClearDataPaths();
        QXC::File::SetWorkingDirectory(root_.string() + "/");
        // The local struct is not released here; the live counts in the tests below expect one
        // vertex shader to remain until the context is retired.
        VertexShaderStruct loaded;
        Shader::LoadVertexShader("v.vs.cso", loaded);
        ASSERT_NE(loaded.shader, nullptr);
    }
    std::vector<BYTE> bytesOf(ID3D11View* view) {
        ID3D11Resource* resource = nullptr;
        // GetResource adds a reference, given back once the bytes are copied.
        view->GetResource(&resource);
        std::vector<BYTE> bytes = host_.bytes(resource);
        resource->Release();
        return bytes;
    }

    dx11testing::ReferenceHost host_;
    // The process id keeps test processes that run side by side out of each other's files.
    std::filesystem::path root_ = std::filesystem::path(::testing::TempDir()) / ("dx11_globals_root_" + std::to_string(::getpid()));
};

TEST_F(DeviceGlobalsTest, BackBufferSizeIsZeroWithoutAContext) {
    // Storing null directly skips the retiring, so the test starts without a context whatever ran
    // before.
    ORQ::StoreGraphicsContext(nullptr);
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 0.0f);
    EXPECT_EQ(ORQ::GetBackBufferHeight(), 0.0f);
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 640.0f);
    EXPECT_EQ(ORQ::GetBackBufferHeight(), 360.0f);
    ORQ::ReleaseDeviceState();
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 0.0f);
    EXPECT_EQ(ORQ::GetBackBufferHeight(), 0.0f);
}

// Reads the state back from the device context with no draw in between, so the defaults must
// already be bound when SetGraphicsContext returns.
TEST_F(DeviceGlobalsTest, NewContextStartsFromTheLibraryDefaults) {
    ID3D11DeviceContext* context = host_.immediate();
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    ASSERT_NE(D3DStateStack::Instance(), nullptr);

    ID3D11RasterizerState* rasterizer = nullptr;
    context->RSGetState(&rasterizer);
    ASSERT_NE(rasterizer, nullptr);
    D3D11_RASTERIZER_DESC raster{};
    rasterizer->GetDesc(&raster);
    rasterizer->Release();
    // SetGraphicsContext sets just the cull mode and front face of the rasterizer; the remaining
    // fields compared here must match the library's own description.
    const D3D11_RASTERIZER_DESC& defaults = DefaultRasterizerDesc();
    EXPECT_EQ(raster.CullMode, D3D11_CULL_NONE);
    // SetFrontFace(1) reads back as clockwise front faces.
    EXPECT_FALSE(raster.FrontCounterClockwise);
    EXPECT_EQ(raster.FillMode, defaults.FillMode);
    EXPECT_EQ(raster.DepthBias, defaults.DepthBias);
    EXPECT_EQ(raster.DepthClipEnable, defaults.DepthClipEnable);
    EXPECT_EQ(raster.ScissorEnable, defaults.ScissorEnable);
    EXPECT_EQ(raster.MultisampleEnable, defaults.MultisampleEnable);

    ID3D11DepthStencilState* depth = nullptr;
    UINT stencilRef = 0;
    context->OMGetDepthStencilState(&depth, &stencilRef);
    ASSERT_NE(depth, nullptr);
    D3D11_DEPTH_STENCIL_DESC depthDesc{};
    depth->GetDesc(&depthDesc);
    depth->Release();
    EXPECT_TRUE(depthDesc.DepthEnable);
    EXPECT_EQ(depthDesc.DepthFunc, D3D11_COMPARISON_LESS);
    EXPECT_EQ(depthDesc.DepthWriteMask, D3D11_DEPTH_WRITE_MASK_ALL);
    // SetGraphicsContext passes no stencil reference, so this value comes from the state stack.
    // The variable starts at 0, so a getter that wrote nothing would fail here.
    EXPECT_EQ(stencilRef, 1u);

    ID3D11BlendState* blend = nullptr;
    float factor[4] = {1, 1, 1, 1};
    UINT mask = 0;
    context->OMGetBlendState(&blend, factor, &mask);
    ASSERT_NE(blend, nullptr);
    D3D11_BLEND_DESC blendDesc{};
    blend->GetDesc(&blendDesc);
    blend->Release();
    EXPECT_FALSE(blendDesc.RenderTarget[0].BlendEnable);

    // In and out: room for one viewport going in, the number written coming out.
    UINT count = 1;
    D3D11_VIEWPORT viewport{};
    context->RSGetViewports(&count, &viewport);
    EXPECT_EQ(viewport.MinDepth, 0.0f);
    // The struct starts zeroed, so this check, not the one on MinDepth, shows that the depth range
    // was applied.
    EXPECT_EQ(viewport.MaxDepth, 1.0f);
}

TEST_F(DeviceGlobalsTest, OnlyAStoredContextIsRetired) {
    ORQ::StoreGraphicsContext(nullptr);
    // Stored directly so that the helpers and the vertex pool have a device to work with, without
    // SetGraphicsContext installing a state stack.
    ORQ::StoreGraphicsContext(&host_.context());
    bindSomeView();
    cacheVertexShader();
    std::uint32_t index = 0, offset = 0;
    const float data[4] = {};
    // Sixteen bytes with a stride of 8, enough to make the pool create one buffer.
    VboPool::Instance()->AddData(sizeof(data), data, index, offset, 8);
    // Bypasses RetireContext, so the bound view, the cached shader and the pool's buffer all
    // outlive the stored context.
    ORQ::StoreGraphicsContext(nullptr);

    // The first context of the process: nothing to retire.
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    // The view, shader and buffer are still there, which shows that no retiring took place.
    EXPECT_NE(boundPixelView(), nullptr);
    EXPECT_EQ(live("VertexShader"), 1u);
    EXPECT_EQ(live("Buffer"), 1u);
    D3DStateStack* firstStack = D3DStateStack::Instance();

    // The second one retires the first: caches and pools dropped, state cleared, GPU drained
    // through a query that keeps answering "not yet" for a while.
    host_.inspection()->SetQueryPollsBeforeDone(5);
    // The same host context again: what counts for retiring is that one is stored, not that the
    // new one differs.
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    EXPECT_EQ(boundPixelView(), nullptr);
    EXPECT_EQ(live("VertexShader"), 0u);
    EXPECT_EQ(live("Buffer"), 0u);
    // The drain has to poll through the pending answers and then release its own query.
    EXPECT_EQ(live("Query"), 0u);
    EXPECT_NE(D3DStateStack::Instance(), nullptr);
    // SetGraphicsContext allocates the new stack before Install replaces the first, so the two
    // addresses cannot coincide.
    EXPECT_NE(D3DStateStack::Instance(), firstStack);
    ID3D11RenderTargetView* target = nullptr;
    host_.immediate()->OMGetRenderTargets(1, &target, nullptr);
    // Setting a context binds no targets; that waits for BindBackBuffer.
    EXPECT_EQ(target, nullptr);
}

TEST_F(DeviceGlobalsTest, GlobalsSetThePlatformObjectRootsAndFactories) {
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    // This path and the depth flag below are set wrong on purpose, so that CreateGlobals has
    // something to correct.
    QXC::File::AddDataPath("/left/over/");
    QXC::SetZeroToOneDepth(false);
    ASSERT_TRUE(ORQ::CreateGlobals("/data/root/", "/write/root/"));
    ASSERT_NE(QXC::g_os, nullptr);
    EXPECT_STREQ(QXC::g_os->GetTag(), "");
    EXPECT_EQ(QXC::File::GetWorkingDirectory(), "/data/root/");
    EXPECT_EQ(QXC::File::GetWritePath(), "/write/root/");
    EXPECT_EQ(QXC::File::GetDataPathCount(), 0);
    // CreateGlobals does not set this flag by name; it changes through the calls made there.
    EXPECT_TRUE(QXC::IsZeroToOneDepth());
    EXPECT_NE(QXC::GetVertexBufferFactory(), nullptr);
    EXPECT_NE(QXC::GetIndexBufferFactory(), nullptr);
    EXPECT_NE(QXC::GetConstantBufferFactory(), nullptr);

    D3DStateStack* stack = D3DStateStack::Instance();
    ORQ::DestroyGlobals();
    EXPECT_EQ(QXC::g_os, nullptr);
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);
    // Releasing the device state leaves the stack in place, so the same pointer is expected.
    EXPECT_EQ(D3DStateStack::Instance(), stack);
    // Again: nothing to drain, no platform object.
    ORQ::DestroyGlobals();
    EXPECT_EQ(QXC::g_os, nullptr);
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);
}

TEST_F(DeviceGlobalsTest, BindBackBufferBindsTheHostViewsAndViewport) {
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    ORQ::BindBackBuffer();
    ID3D11RenderTargetView* target = nullptr;
    ID3D11DepthStencilView* depth = nullptr;
    host_.immediate()->OMGetRenderTargets(1, &target, &depth);
    EXPECT_EQ(target, host_.context().renderTargetView());
    EXPECT_EQ(depth, host_.context().depthStencilView());
    // OMGetRenderTargets added a reference to each view it returned.
    if (target) target->Release();
    if (depth) depth->Release();
    UINT count = 1;
    D3D11_VIEWPORT viewport{};
    host_.immediate()->RSGetViewports(&count, &viewport);
    EXPECT_EQ(viewport.Width, 640.0f);
    EXPECT_EQ(viewport.Height, 360.0f);
    EXPECT_EQ(viewport.MaxDepth, 1.0f);
}

TEST_F(DeviceGlobalsTest, ClearingWritesColourAndDepthAndSwitchesBlendingOff) {
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    // Switched on first, so that finding it off afterwards can be put down to the clear.
    D3DStateStack::Instance()->SetBlendEnable(true);
    ORQ::ClearBackBuffer(1.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<BYTE> colour = bytesOf(host_.context().renderTargetView());
    ASSERT_GE(colour.size(), 4u);
    // The swap chain's back buffer holds B8G8R8A8 or R8G8B8A8; red is at one of the ends.
    EXPECT_EQ(colour[0] + colour[2], 255);
    EXPECT_EQ(colour[1], 0);
    // Alpha is the fourth byte in both channel orders.
    EXPECT_EQ(colour[3], 255);

    ID3D11BlendState* blend = nullptr;
    float factor[4];
    UINT mask = 0;
    host_.immediate()->OMGetBlendState(&blend, factor, &mask);
    ASSERT_NE(blend, nullptr);
    D3D11_BLEND_DESC desc{};
    blend->GetDesc(&desc);
    blend->Release();
    EXPECT_FALSE(desc.RenderTarget[0].BlendEnable);

    ORQ::ClearBackBufferBlack();
    const std::vector<BYTE> black = bytesOf(host_.context().renderTargetView());
    EXPECT_EQ(black[0], 0);
    // Black is cleared opaque: colour 0, alpha 255.
    EXPECT_EQ(black[3], 255);
}

TEST_F(DeviceGlobalsTest, DiscardsMarkTheHostViews) {
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    ORQ::ClearBackBufferBlack();
    // Depth is discarded and checked first because discarding the colour clears depth again and
    // would overwrite the marker.
    ORQ::DiscardBackBufferDepth();
    const std::vector<BYTE> discardedDepth = bytesOf(host_.context().depthStencilView());
    ASSERT_FALSE(discardedDepth.empty());
    // The marker appears only if the device offers the 11.1 context; otherwise DiscardView returns
    // without touching the view.
    EXPECT_EQ(discardedDepth[0], d3dref::kDiscardMarker);

    ORQ::DiscardBackBufferColor();
    const std::vector<BYTE> colour = bytesOf(host_.context().renderTargetView());
    ASSERT_FALSE(colour.empty());
    EXPECT_EQ(colour[0], d3dref::kDiscardMarker);
    // The depth buffer was cleared again, to 1.0 (not the marker).
    const std::vector<BYTE> depth = bytesOf(host_.context().depthStencilView());
    EXPECT_NE(depth[0], d3dref::kDiscardMarker);
}

// A null context retires the stored one and leaves none; the next context is then a first one.
TEST_F(DeviceGlobalsTest, ANullContextRetiresTheStoredOneAndHoldsNone) {
    ORQ::StoreGraphicsContext(nullptr);
    // With nothing stored the call still returns false, since the result says whether a context is
    // now held.
    EXPECT_FALSE(ORQ::SetGraphicsContext(nullptr));
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);

    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    D3DStateStack* stack = D3DStateStack::Instance();
    cacheVertexShader();
    // The count is process-wide and earlier tests may have raised it, so the checks compare with
    // this reading instead of fixed numbers.
    const std::uint64_t retired = ORQ::GetRetireCount();
    EXPECT_FALSE(ORQ::SetGraphicsContext(nullptr));
    EXPECT_EQ(ORQ::GetGraphicsContext(), nullptr);
    EXPECT_EQ(ORQ::GetBackBufferWidth(), 0.0f);
    EXPECT_EQ(live("VertexShader"), 0u);
    EXPECT_EQ(ORQ::GetRetireCount(), retired + 1);
    // Unlike a change to another context, a null one installs no new stack.
    EXPECT_EQ(D3DStateStack::Instance(), stack);

    // Again with none stored: nothing to retire.
    EXPECT_FALSE(ORQ::SetGraphicsContext(nullptr));
    EXPECT_EQ(ORQ::GetRetireCount(), retired + 1);
    // Bound through the host directly while no context is stored. If the next SetGraphicsContext
    // retired anything, its ClearState would remove this view.
    bindSomeView();
    ASSERT_TRUE(ORQ::SetGraphicsContext(&host_.context()));
    EXPECT_NE(boundPixelView(), nullptr);
    EXPECT_EQ(ORQ::GetRetireCount(), retired + 1);
}

// The interrupt reaches a live platform object and is nothing without one; cancels from another
// thread racing the object's creation and release never touch a released one.
TEST_F(DeviceGlobalsTest, InterruptPlatformIsSafeAgainstTheObjectsRelease) {
    // Covers the case without a platform object, where the call must do nothing.
    ORQ::InterruptPlatform();
    EXPECT_EQ(QXC::g_os, nullptr);
    ASSERT_TRUE(ORQ::CreateGlobals("/data/root/", "/write/root/"));
    // A new object starts uninterrupted, so the status checked after the next call is that call's
    // doing.
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_OK);
    ORQ::InterruptPlatform();
    EXPECT_EQ(QXC::g_os->GetInterruptStatus(), QXC::QXC_INTERRUPTED);
    ORQ::DestroyGlobals();

    std::atomic<bool> stop{false};
    // Calls without pause, so that cancels fall before, between and after the pointer changes of
    // the loop below.
    std::thread interrupter([&] {
        while (!stop.load()) ORQ::InterruptPlatform();
    });
    // Many short rounds give the two threads many chances to meet around the creation and the
    // exchange. No context is stored here, so each DestroyGlobals skips the GPU drain and the
    // rounds stay quick.
    for (int round = 0; round < 5000; ++round) {
        ORQ::CreateGlobals("/data/root/", "/write/root/");
        ORQ::DestroyGlobals();
    }
    // Must come before the join, which would otherwise wait forever on the thread's loop.
    stop = true;
    interrupter.join();
    EXPECT_EQ(QXC::g_os, nullptr);
}

} // namespace

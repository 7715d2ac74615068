// DxWin32GraphicsContext on the reference device: adapter choice, swap chain, render targets,
// presents, resizes and the failure paths.

#include <d3dref/reference_device.h>
#include <d3dref/system.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <hexrt/log.h>
#include <testfw/contexts/DxWin32GraphicsContext.h>

namespace {

// Runs DxWin32GraphicsContext against a simulated machine and checks what it built through the COM
// interfaces it hands out. The fixture sets up three adapters, a 1920x1080 window and a global
// logger whose sink collects errors; a test then constructs a context, calls init, and swaps or
// resizes. Failure tests inject a fault before the call that should meet it, then look for the
// call's name and the HRESULT in the collected errors. The machine and the logger are process-wide
// state, which is why the fixture puts both back after a test.
constexpr HWND kWindow = 42;

// The LUID is 64 bits in two halves: low 7 and high 1 stand for 4294967296 + 7 = 4294967303, the
// decimal number a device id carries.
d3dref::AdapterDesc adapterWithLuid(DWORD low, LONG high) {
    d3dref::AdapterDesc adapter;
    adapter.desc.AdapterLuid.LowPart = low;
    adapter.desc.AdapterLuid.HighPart = high;
    return adapter;
}

// Collects the text of messages at severity Error or above and drops the rest, so a test can
// assert both that a failure was logged and that a good run logged none.
class LineSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        if (message.severity() >= hexrt::log::Error)
            errors.push_back(message.text());
    }
    std::vector<std::string> errors;
};

// Deleter that gives back one COM reference, so a Held pointer must be handed a reference of its
// own, not one it borrows.
template <class T>
struct Released {
    void operator()(T* object) const {
        if (object)
            object->Release();
    }
};
template <class T>
using Held = std::unique_ptr<T, Released<T>>;

class DxContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One test calls SetUp again halfway through, so it starts from a reset instead of relying
        // on TearDown having run.
        d3dref::resetSystem();
        d3dref::SystemDesc system;
        // The first adapter, LUID 5, is the one the tests expect when a device id selects nothing.
        // The third has a non-zero high half, so a comparison of the low 32 bits alone would miss
        // it.
        system.adapters = {adapterWithLuid(5, 0), adapterWithLuid(123, 0), adapterWithLuid(7, 1)};
        d3dref::setSystem(system);
        d3dref::setWindowClientSize(kWindow, 1920, 1080);
        // A fresh sink for each SetUp, so errors collected before it cannot satisfy a later check.
        sink_ = std::make_shared<LineSink>();
        auto logger = std::make_shared<hexrt::log::Logger>();
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
    }
    void TearDown() override {
        hexrt::log::Logger::setTheGlobal(nullptr);
        d3dref::resetSystem();
    }

    // Goes from the device to its DXGI device, then to the adapter that made it. Both steps add a
    // reference, which is released here, so the device's count ends as it began.
    static uint64_t adapterLuidOf(ID3D11Device* device) {
        IDXGIDevice* dxgi = nullptr;
        EXPECT_EQ(device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(&dxgi)), S_OK);
        IDXGIAdapter* adapter = nullptr;
        dxgi->GetAdapter(&adapter);
        DXGI_ADAPTER_DESC desc{};
        adapter->GetDesc(&desc);
        adapter->Release();
        dxgi->Release();
        // HighPart is signed; going through uint32_t first keeps a negative value from being
        // sign-extended. High 1 and low 7 give 4294967303.
        return (static_cast<uint64_t>(static_cast<uint32_t>(desc.AdapterLuid.HighPart)) << 32) | desc.AdapterLuid.LowPart;
    }
    // Returns the description of the texture behind a view. The view must not be null, which is
    // why callers check an optional depth view first. GetResource and QueryInterface each add a
    // reference, and both are released before returning.
    static D3D11_TEXTURE2D_DESC textureOf(ID3D11View* view) {
        ID3D11Resource* resource = nullptr;
        view->GetResource(&resource);
        ID3D11Texture2D* texture = nullptr;
        resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&texture));
        D3D11_TEXTURE2D_DESC desc{};
        texture->GetDesc(&desc);
        texture->Release();
        resource->Release();
        return desc;
    }
    static Held<IDXGISwapChain1> swapChainOf(DxWin32GraphicsContext& context) {
        IDXGISwapChain1* chain = context.swapChain();
        // The context's pointer is borrowed; this reference is the one Held releases later, so the
        // context's own count is left intact.
        chain->AddRef();
        return Held<IDXGISwapChain1>(chain);
    }
    static Held<IDXGIReferenceSwapChainInspection> inspect(DxWin32GraphicsContext& context) {
        IDXGIReferenceSwapChainInspection* inspection = nullptr;
        // The temporary Held lives to the end of this statement, long enough for the query. The
        // returned interface carries its own reference and keeps the chain alive until the caller
        // drops it.
        swapChainOf(context)->QueryInterface(__uuidof(IDXGIReferenceSwapChainInspection), reinterpret_cast<void**>(&inspection));
        return Held<IDXGIReferenceSwapChainInspection>(inspection);
    }
    // Substring search over the collected errors; it serves for a call's name as well as for a
    // hexadecimal HRESULT.
    bool errorMentions(const std::string& call) const {
        for (const std::string& line : sink_->errors)
            if (line.find(call) != std::string::npos)
                return true;
        return false;
    }

    std::shared_ptr<LineSink> sink_;
};

TEST_F(DxContextTest, DeviceIdSelectsTheAdapterByItsLuid) {
    struct Row {
        const char* deviceId;
        uint64_t luid;
    };
    // The text after the last ';' is compared with the adapter's LUID as text: "a;b;4294967303"
    // picks the adapter (7, 1), while "0123" does not equal "123" and falls back to the first
    // adapter.
    const Row rows[] = {
        {"Reference Adapter;123", 123},
        {"a;b;4294967303", (uint64_t{1} << 32) | 7},
        {"Reference Adapter;", 5},   // ends in ';': the default adapter
        {"Reference Adapter", 5},    // no ';'
        {"", 5},
        {"Reference Adapter;999", 5},  // no adapter with that LUID
        {"Reference Adapter;0123", 5},  // same number, other text
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.deviceId);
        DxWin32GraphicsContext context(kWindow);
        ASSERT_TRUE(context.init(row.deviceId, true));
        EXPECT_EQ(adapterLuidOf(context.device()), row.luid);
    }
    // Falling back to the default adapter counts as a normal outcome, so even the rows without a
    // match must log no error.
    EXPECT_TRUE(sink_->errors.empty());
}

TEST_F(DxContextTest, InitBuildsTheWholeSetUp) {
    DxWin32GraphicsContext context(kWindow);
    ASSERT_TRUE(context.init("x;123", true));
    EXPECT_TRUE(context.isValid());
    EXPECT_TRUE(context.makeCurrent());
    EXPECT_TRUE(context.doneCurrent());
    EXPECT_EQ(context.type(), GraphicsContext::CONTEXT_DX11);
    EXPECT_EQ(context.majorVersion(), 11);
    EXPECT_EQ(context.minorVersion(), 1);
    // Single bits and combinations (3 = 1 + 2, 31 = all five) are all denied here, whereas the
    // bare contexts in the layout tests affirm them.
    for (int flag : {1, 2, 4, 8, 16, 3, 31})
        EXPECT_FALSE(context.hasFlag(flag)) << flag;

    // The device and context are the 11.1 revisions.
    ID3D11Device1* device1 = nullptr;
    ASSERT_EQ(context.device()->QueryInterface(__uuidof(ID3D11Device1), reinterpret_cast<void**>(&device1)), S_OK);
    // Equal pointers show that the context hands out the 11.1 device itself, seen through its base
    // interface.
    EXPECT_EQ(static_cast<ID3D11Device*>(device1), context.device());
    device1->Release();
    // Equality, not a bit test: any further creation flag, such as the debug layer, would fail
    // here.
    EXPECT_EQ(context.device()->GetCreationFlags(), static_cast<UINT>(D3D11_CREATE_DEVICE_BGRA_SUPPORT));

    const D3D11_TEXTURE2D_DESC colour = textureOf(context.renderTargetView());
    EXPECT_EQ(colour.Width, 1920u);
    EXPECT_EQ(colour.Height, 1080u);
    EXPECT_EQ(colour.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // Fatal, because textureOf dereferences the view.
    ASSERT_NE(context.depthStencilView(), nullptr);
    const D3D11_TEXTURE2D_DESC depth = textureOf(context.depthStencilView());
    EXPECT_EQ(depth.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);  // the default 16/-1 matches no row
    EXPECT_EQ(depth.Width, 1920u);
    // Depth-stencil binding alone: the buffer cannot also be bound as a shader resource.
    EXPECT_EQ(depth.BindFlags, static_cast<UINT>(D3D11_BIND_DEPTH_STENCIL));

    const D3D11_VIEWPORT* viewport = context.viewport();
    EXPECT_EQ(viewport->TopLeftX, 0.0f);
    EXPECT_EQ(viewport->TopLeftY, 0.0f);
    EXPECT_EQ(viewport->Width, 1920.0f);
    EXPECT_EQ(viewport->Height, 1080.0f);
    EXPECT_EQ(viewport->MinDepth, 0.0f);
    EXPECT_EQ(viewport->MaxDepth, 1.0f);

    DXGI_SWAP_CHAIN_DESC1 chain{};
    swapChainOf(context)->GetDesc1(&chain);
    EXPECT_EQ(chain.BufferCount, 2u);
    EXPECT_EQ(chain.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(chain.BufferUsage, static_cast<UINT>(DXGI_USAGE_RENDER_TARGET_OUTPUT));
    EXPECT_EQ(chain.Scaling, DXGI_SCALING_STRETCH);
    EXPECT_EQ(inspect(context)->Window(), kWindow);
    IDXGIDevice1* dxgi = nullptr;
    context.device()->QueryInterface(__uuidof(IDXGIDevice1), reinterpret_cast<void**>(&dxgi));
    UINT latency = 0;
    dxgi->GetMaximumFrameLatency(&latency);
    dxgi->Release();
    // DXGI's default is 3 queued frames, so 1 shows that init lowered it.
    EXPECT_EQ(latency, 1u);
}

TEST_F(DxContextTest, FeatureLevelIsTheMachinesBest) {
    struct Row {
        D3D_FEATURE_LEVEL level;
        int major, minor;
    };
    const Row rows[] = {
        {D3D_FEATURE_LEVEL_11_1, 11, 1}, {D3D_FEATURE_LEVEL_11_0, 11, 0}, {D3D_FEATURE_LEVEL_10_1, 10, 1},
        {D3D_FEATURE_LEVEL_10_0, 10, 0}, {D3D_FEATURE_LEVEL_9_3, 9, 3},   {D3D_FEATURE_LEVEL_9_1, 9, 1},
    };
    for (const Row& row : rows) {
        d3dref::SystemDesc system;
        system.adapters = {adapterWithLuid(5, 0)};
        system.adapters[0].maxFeatureLevel = row.level;
        // Replaces the fixture's three adapters by one capped at the row's level. It has to
        // precede init, which creates the device on that machine.
        d3dref::setSystem(system);
        DxWin32GraphicsContext context(kWindow);
        ASSERT_TRUE(context.init("", false));
        EXPECT_EQ(context.majorVersion(), row.major);
        EXPECT_EQ(context.minorVersion(), row.minor);
    }
}

TEST_F(DxContextTest, VsyncChoosesSwapEffectAndSyncInterval) {
    struct Row {
        bool vsync;
        DXGI_SWAP_EFFECT effect;
        UINT interval;
    };
    for (const Row& row : {Row{true, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, 1}, Row{false, DXGI_SWAP_EFFECT_SEQUENTIAL, 0}}) {
        SCOPED_TRACE(row.vsync);
        DxWin32GraphicsContext context(kWindow);
        ASSERT_TRUE(context.init("", row.vsync));
        DXGI_SWAP_CHAIN_DESC1 chain{};
        swapChainOf(context)->GetDesc1(&chain);
        EXPECT_EQ(chain.SwapEffect, row.effect);
        // The swaps are counted below: exactly 3 presents also means that init presents nothing by
        // itself.
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(context.swapBuffers());
        UINT presents = 0;
        swapChainOf(context)->GetLastPresentCount(&presents);
        EXPECT_EQ(presents, 3u);
        EXPECT_EQ(inspect(context)->LastSyncInterval(), row.interval);
    }
}

TEST_F(DxContextTest, SwapBuffersBindsTheTargetsAndViewportAgain) {
    DxWin32GraphicsContext context(kWindow);
    ASSERT_TRUE(context.init("", true));
    // Borrowed from the context, so it is not released here.
    ID3D11DeviceContext* immediate = context.deviceContext();
    const D3D11_VIEWPORT other{5, 5, 10, 10, 0, 1};
    // Spoils the viewport and unbinds the targets, as a test's own drawing might. A flip-model
    // present unbinds the back buffer too, so without the rebinding in swapBuffers the next frame
    // would draw to nothing.
    immediate->RSSetViewports(1, &other);
    immediate->OMSetRenderTargets(0, nullptr, nullptr);

    ASSERT_TRUE(context.swapBuffers());
    ID3D11RenderTargetView* bound = nullptr;
    ID3D11DepthStencilView* boundDepth = nullptr;
    // This getter adds a reference to each view it returns; they are released once compared.
    immediate->OMGetRenderTargets(1, &bound, &boundDepth);
    EXPECT_EQ(bound, context.renderTargetView());
    EXPECT_EQ(boundDepth, context.depthStencilView());
    if (bound) bound->Release();
    if (boundDepth) boundDepth->Release();
    // In and out: the room in the array going in, the number of viewports written coming out.
    UINT count = 1;
    D3D11_VIEWPORT viewport{};
    immediate->RSGetViewports(&count, &viewport);
    EXPECT_EQ(viewport.Width, 1920.0f);
    EXPECT_EQ(viewport.Height, 1080.0f);
}

TEST_F(DxContextTest, FormatChoosesTheDepthBuffer) {
    struct Row {
        const char* name;
        int depth, stencil;
        DXGI_FORMAT format;  // UNKNOWN: no depth buffer
    };
    // Only a depth of exactly 16 with stencil 0 yields D16. Other requests with depth, 24/8 among
    // them, end at D24S8, and depth 0 yields no buffer at all.
    const Row rows[] = {
        {"16 bits, no stencil", 16, 0, DXGI_FORMAT_D16_UNORM},
        {"24 bits, no stencil", 24, 0, DXGI_FORMAT_D24_UNORM_S8_UINT},
        {"24 bits with stencil matches no row", 24, 8, DXGI_FORMAT_D24_UNORM_S8_UINT},
        {"no depth", 0, 0, DXGI_FORMAT_UNKNOWN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DxWin32GraphicsContext context(kWindow);
        // Comes before init, since init is where the depth buffer is made.
        context.setFormat(8, 8, 8, 8, row.depth, row.stencil, 0);
        ASSERT_TRUE(context.init("", true));
        if (row.format == DXGI_FORMAT_UNKNOWN) {
            EXPECT_EQ(context.depthStencilView(), nullptr);
            // Presenting binds the targets again, so it has to cope with a null depth view.
            EXPECT_TRUE(context.swapBuffers());
        } else {
            ASSERT_NE(context.depthStencilView(), nullptr);
            EXPECT_EQ(textureOf(context.depthStencilView()).Format, row.format);
        }
    }
}

TEST_F(DxContextTest, ResizeMakesNewBuffersOfTheSize) {
    DxWin32GraphicsContext context(kWindow);
    // 16/0 starts with a D16 buffer, which makes the change to D24S8 at the resize visible.
    context.setFormat(8, 8, 8, 8, 16, 0, 0);
    ASSERT_TRUE(context.init("", true));
    ASSERT_EQ(textureOf(context.depthStencilView()).Format, DXGI_FORMAT_D16_UNORM);

    ID3D11RenderTargetView* before = context.renderTargetView();
    // One side below 1 is enough to ignore the whole call; the other side is not applied either.
    for (auto [width, height] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{-1, -1}}) {
        context.resize(width, height);
        EXPECT_EQ(context.renderTargetView(), before);
        EXPECT_EQ(context.viewport()->Width, 1920.0f);
    }
    // Zero shows that the ignored sizes did not even reach the swap chain.
    EXPECT_EQ(inspect(context)->ResizeCount(), 0u);

    // DXGI refuses ResizeBuffers while references to the old back buffers remain, so the context
    // has to drop its views, and their binding, before it resizes the chain.
    context.resize(800, 600);
    ASSERT_TRUE(context.isValid());
    EXPECT_EQ(inspect(context)->ResizeCount(), 1u);
    const D3D11_TEXTURE2D_DESC colour = textureOf(context.renderTargetView());
    EXPECT_EQ(colour.Width, 800u);
    EXPECT_EQ(colour.Height, 600u);
    const D3D11_TEXTURE2D_DESC depth = textureOf(context.depthStencilView());
    EXPECT_EQ(depth.Format, DXGI_FORMAT_D24_UNORM_S8_UINT);  // whatever the format asked
    EXPECT_EQ(depth.Width, 800u);
    EXPECT_EQ(depth.Height, 600u);
    EXPECT_EQ(context.viewport()->Width, 800.0f);
    EXPECT_EQ(context.viewport()->Height, 600.0f);
    EXPECT_EQ(context.viewport()->MaxDepth, 1.0f);
    EXPECT_TRUE(context.swapBuffers());
    UINT count = 1;
    D3D11_VIEWPORT bound{};
    // Asks the device context instead of the wrapper: the new viewport must really be bound after
    // the swap, not just stored.
    context.deviceContext()->RSGetViewports(&count, &bound);
    EXPECT_EQ(bound.Width, 800.0f);

    // Twice in a row: the first buffers were all given back.
    context.resize(1024, 768);
    EXPECT_TRUE(context.isValid());
    EXPECT_EQ(inspect(context)->ResizeCount(), 2u);
    EXPECT_TRUE(sink_->errors.empty());
}

TEST_F(DxContextTest, DestructionReleasesEverything) {
    ID3D11Device* device = nullptr;
    {
        DxWin32GraphicsContext context(kWindow);
        ASSERT_TRUE(context.init("", true));
        device = context.device();
        // This extra reference keeps the device alive past the context, so it can be questioned
        // afterwards.
        device->AddRef();
        // Includes a resize, so that buffers and views replaced along the way are counted as well
        // as the last ones.
        context.resize(640, 480);
    }
    ID3D11ReferenceInspection* inspection = nullptr;
    ASSERT_EQ(device->QueryInterface(__uuidof(ID3D11ReferenceInspection), reinterpret_cast<void**>(&inspection)), S_OK);
    EXPECT_EQ(inspection->LiveObjectCount(), 0u);
    // Must go before the final Release, or its reference would keep the count above 0.
    inspection->Release();
    // Release returns the remaining count: 0 means the test held the last reference and the
    // context leaked none.
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(DxContextTest, InitFailuresAnswerFalseAndLogTheCall) {
    struct Row {
        d3dref::Call call;
        const char* logged;
    };
    const Row rows[] = {
        {d3dref::Call::CreateDXGIFactory1, "CreateDXGIFactory1"},
        {d3dref::Call::D3D11CreateDevice, "D3D11CreateDevice"},
        {d3dref::Call::CreateSwapChainForHwnd, "CreateSwapChainForHwnd"},
        {d3dref::Call::SetMaximumFrameLatency, "SetMaximumFrameLatency"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logged);
        // The rows share one sink. Without this, the HRESULT logged by an earlier row would
        // satisfy the check in a later one.
        sink_->errors.clear();
        // Set before init so that init meets it. Whichever step fails, the context must answer
        // false everywhere afterwards.
        d3dref::injectFault(row.call, E_OUTOFMEMORY);
        DxWin32GraphicsContext context(kWindow);
        EXPECT_FALSE(context.init("x;123", true));
        EXPECT_FALSE(context.isValid());
        EXPECT_FALSE(context.makeCurrent());
        EXPECT_FALSE(context.swapBuffers());
        context.resize(800, 600);  // harmless
        EXPECT_TRUE(errorMentions(row.logged));
        // The value of E_OUTOFMEMORY, showing that the log carries the injected result along with
        // the call's name.
        EXPECT_TRUE(errorMentions("0x8007000e"));
    }
}

TEST_F(DxContextTest, InitFailsCleanlyWithoutAdapterOrKnownWindow) {
    {
        d3dref::setSystem(d3dref::SystemDesc{});  // this platform: no adapter
        DxWin32GraphicsContext context(kWindow);
        EXPECT_FALSE(context.init("", true));
        EXPECT_FALSE(context.isValid());
        EXPECT_EQ(context.device(), nullptr);
        EXPECT_TRUE(errorMentions("D3D11CreateDevice"));
    }
    // Brings back the adapters and the window and installs an empty sink, so the second half does
    // not see the errors of the first.
    SetUp();
    {
        DxWin32GraphicsContext context(7);  // a window the machine does not know
        EXPECT_FALSE(context.init("", true));
        EXPECT_FALSE(context.isValid());
        EXPECT_FALSE(context.swapBuffers());
        EXPECT_TRUE(errorMentions("CreateSwapChainForHwnd"));
    }
}

TEST_F(DxContextTest, FailedPresentAnswersFalse) {
    DxWin32GraphicsContext context(kWindow);
    ASSERT_TRUE(context.init("", true));
    // The last argument lets two calls through first: presents one and two succeed and the third
    // fails.
    d3dref::injectFault(d3dref::Call::Present1, DXGI_ERROR_DEVICE_REMOVED, 2);
    EXPECT_TRUE(context.swapBuffers());
    EXPECT_TRUE(context.swapBuffers());
    EXPECT_FALSE(context.swapBuffers());
    EXPECT_TRUE(errorMentions("Present1"));
    // The value of DXGI_ERROR_DEVICE_REMOVED.
    EXPECT_TRUE(errorMentions("0x887a0005"));
    EXPECT_TRUE(context.swapBuffers());  // the fault was a single one
}

TEST_F(DxContextTest, FailedResizeLeavesTheContextNotValid) {
    DxWin32GraphicsContext context(kWindow);
    ASSERT_TRUE(context.init("", true));
    // Fails the step between dropping the old views and making new ones, so the context is left
    // with its device and chain but no render target.
    d3dref::injectFault(d3dref::Call::ResizeBuffers, E_OUTOFMEMORY);
    context.resize(800, 600);
    EXPECT_FALSE(context.isValid());
    EXPECT_FALSE(context.swapBuffers());
    // Null instead of a stale pointer: the old view is already gone when ResizeBuffers fails.
    EXPECT_EQ(context.renderTargetView(), nullptr);
    EXPECT_TRUE(errorMentions("ResizeBuffers"));
    // A later resize builds the buffers again.
    context.resize(800, 600);
    // Recovery needs no second init; the device and swap chain survived the failed resize.
    EXPECT_TRUE(context.isValid());
    EXPECT_TRUE(context.swapBuffers());
}

} // namespace

// The machine behind the DXGI and device factory functions: adapters, window swap chains and the
// checks they make.

#include <d3dref/system.h>

#include <gtest/gtest.h>

namespace {

// Each test gets a machine of two adapters and one 640 x 480 window. Tests that need a factory,
// device and swap chain call makeChain, which leaves them in the fields for TearDown to release;
// the others make their own objects and release them themselves.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The machine is global state shared by the whole test program, so it is reset before it
        // is described anew.
        d3dref::resetSystem();
        d3dref::SystemDesc system;
        d3dref::AdapterDesc first, second;
        // The LUIDs 1 and 2 follow the order in the list, so a test can tell an adapter by its
        // index: index 0 has LUID 1.
        first.desc.AdapterLuid.LowPart = 1;
        second.desc.AdapterLuid.LowPart = 2;
        system.adapters = {first, second};
        d3dref::setSystem(system);
        d3dref::setWindowClientSize(kWindow, 640, 480);
    }
    void TearDown() override {
        // Fields stay null in tests that never call makeChain, or when it stops halfway, hence the
        // null checks. The machine is reset only after these objects are gone.
        if (chain_) chain_->Release();
        if (context_) context_->Release();
        if (device_) device_->Release();
        if (factory_) factory_->Release();
        d3dref::resetSystem();
    }
    // Results go into the fields rather than a return value because ASSERT_EQ can only be used in
    // a function returning void.
    void makeChain(DXGI_SWAP_EFFECT effect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL) {
        // CreateSwapChainForHwnd belongs to IDXGIFactory2, so the plain IDXGIFactory1 would not do
        // here.
        ASSERT_EQ(CreateDXGIFactory1(__uuidof(IDXGIFactory2), reinterpret_cast<void**>(&factory_)), S_OK);
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device_,
                                    nullptr, &context_),
                  S_OK);
        const DXGI_SWAP_CHAIN_DESC1 desc = chainDesc(effect);
        ASSERT_EQ(factory_->CreateSwapChainForHwnd(device_, kWindow, &desc, nullptr, nullptr, &chain_), S_OK);
    }
    // A description that is accepted as it stands; tests spoil one member at a time. Width and
    // height of 0 ask for the window's client size, and the two buffers satisfy the flip model.
    static DXGI_SWAP_CHAIN_DESC1 chainDesc(DXGI_SWAP_EFFECT effect) {
        return DXGI_SWAP_CHAIN_DESC1{0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 2,
                                     DXGI_SCALING_STRETCH, effect, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
    }

    static constexpr HWND kWindow = 9;
    IDXGIFactory2* factory_ = nullptr;
    ID3D11Device* device_ = nullptr;
    ID3D11DeviceContext* context_ = nullptr;
    IDXGISwapChain1* chain_ = nullptr;
};

// Indices 0 and 1 give LUIDs 1 and 2; index 2, one past the end, must report DXGI_ERROR_NOT_FOUND,
// which is how callers know to stop enumerating.
TEST_F(MachineTest, FactoryEnumeratesTheMachinesAdapters) {
    IDXGIFactory1* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)), S_OK);
    IDXGIAdapter1* adapter = nullptr;
    for (UINT index = 0; index < 2; ++index) {
        ASSERT_EQ(factory->EnumAdapters1(index, &adapter), S_OK);
        DXGI_ADAPTER_DESC1 desc{};
        adapter->GetDesc1(&desc);
        EXPECT_EQ(desc.AdapterLuid.LowPart, index + 1);
        adapter->Release();
    }
    EXPECT_EQ(factory->EnumAdapters1(2, &adapter), DXGI_ERROR_NOT_FOUND);
    factory->Release();
}

TEST_F(MachineTest, CreateDeviceChecksItsArguments) {
    const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    const D3D_FEATURE_LEVEL unknown = static_cast<D3D_FEATURE_LEVEL>(0x1234);
    ID3D11Device* device = nullptr;
    // Three bad arguments, one per call: an unknown driver type without an adapter, an SDK version
    // of 6, and a level list holding only a value that is no feature level.
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, &level, 1, D3D11_SDK_VERSION, &device, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, 6, &device, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &unknown, 1, D3D11_SDK_VERSION, &device, nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(device, nullptr);

    d3dref::SystemDesc old;
    old.adapters.resize(1);
    // The arguments are valid now, but the only adapter stops at 10_0 while the list asks for 11_0
    // alone, so the error changes from invalid argument to unsupported.
    old.adapters[0].maxFeatureLevel = D3D_FEATURE_LEVEL_10_0;
    d3dref::setSystem(old);
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1, D3D11_SDK_VERSION, &device, nullptr, nullptr),
              DXGI_ERROR_UNSUPPORTED);
    d3dref::setSystem(d3dref::SystemDesc{});
    EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, nullptr),
              DXGI_ERROR_UNSUPPORTED);
}

TEST_F(MachineTest, SwapChainTakesTheWindowsSize) {
    // The description asks for 0 x 0, so the 640 x 480 read back can only come from the window.
    makeChain();
    DXGI_SWAP_CHAIN_DESC1 desc{};
    chain_->GetDesc1(&desc);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);

    IDXGISwapChain1* other = nullptr;
    DXGI_SWAP_CHAIN_DESC1 bad = chainDesc(DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
    // Only the window is wrong here: 1234 was never given a client size.
    EXPECT_EQ(factory_->CreateSwapChainForHwnd(device_, 1234, &bad, nullptr, nullptr, &other), DXGI_ERROR_INVALID_CALL);
    bad.BufferCount = 1;  // flip model needs two
    EXPECT_EQ(factory_->CreateSwapChainForHwnd(device_, kWindow, &bad, nullptr, nullptr, &other), DXGI_ERROR_INVALID_CALL);
    // Starting again from a good description restores the two buffers, so the sample count is the
    // only reason left for the refusal.
    bad = chainDesc(DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
    bad.SampleDesc.Count = 4;  // flip model is never multisampled
    EXPECT_EQ(factory_->CreateSwapChainForHwnd(device_, kWindow, &bad, nullptr, nullptr, &other), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(other, nullptr);
}

TEST_F(MachineTest, PresentNeedsParametersAndAValidInterval) {
    makeChain();
    const DXGI_PRESENT_PARAMETERS parameters{};
    EXPECT_EQ(chain_->Present1(1, 0, nullptr), DXGI_ERROR_INVALID_CALL);
    // DXGI accepts sync intervals from 0 to 4, so 5 is just out of range.
    EXPECT_EQ(chain_->Present1(5, 0, &parameters), DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(chain_->Present1(1, 0, &parameters), S_OK);
    UINT presents = 0;
    chain_->GetLastPresentCount(&presents);
    // Three calls were made but the count is 1: refused presents are not counted.
    EXPECT_EQ(presents, 1u);
}

TEST_F(MachineTest, ResizeBuffersRefusesWhileAViewOfTheBufferLives) {
    makeChain();
    ID3D11Texture2D* buffer = nullptr;
    ASSERT_EQ(chain_->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&buffer)), S_OK);
    ID3D11RenderTargetView* view = nullptr;
    ASSERT_EQ(device_->CreateRenderTargetView(buffer, nullptr, &view), S_OK);
    // The view holds its own reference to the buffer, so from here on the view alone stands in the
    // way of resizing.
    buffer->Release();
    context_->OMSetRenderTargets(1, &view, nullptr);
    EXPECT_EQ(chain_->ResizeBuffers(2, 800, 600, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    // This drops the test's reference; the context's binding still keeps the view alive.
    view->Release();
    EXPECT_EQ(chain_->ResizeBuffers(2, 800, 600, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);  // still bound
    // Unbinding gives up the last reference to the view, and the same resize that failed twice now
    // succeeds.
    context_->OMSetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(chain_->ResizeBuffers(2, 800, 600, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    DXGI_SWAP_CHAIN_DESC1 desc{};
    chain_->GetDesc1(&desc);
    EXPECT_EQ(desc.Width, 800u);
    // DXGI_FORMAT_UNKNOWN in the resize means keep the format, so the one from creation is still
    // there.
    EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    // 0 x 0 takes the window's size again.
    EXPECT_EQ(chain_->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    chain_->GetDesc1(&desc);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
}

TEST_F(MachineTest, FaultsHitTheCallAfterTheSkippedOnes) {
    // The last argument is the number of calls to let through: with 1, the first call succeeds,
    // the second fails and the third succeeds again, as the fault strikes once.
    d3dref::injectFault(d3dref::Call::CreateDXGIFactory1, E_OUTOFMEMORY, 1);
    IDXGIFactory1* factory = nullptr;
    ASSERT_EQ(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)), S_OK);
    factory->Release();
    EXPECT_EQ(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)), E_OUTOFMEMORY);
    // The pointer still held the released factory before the failing call, so null here shows that
    // the call cleared it.
    EXPECT_EQ(factory, nullptr);
    ASSERT_EQ(CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)), S_OK);
    factory->Release();
}

} // namespace

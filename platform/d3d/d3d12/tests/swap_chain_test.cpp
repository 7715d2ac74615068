// The Direct3D 12 swap chain on a window record, and the window calls a full-screen host makes.

#include "fixture12.h"

namespace d3d12test {
namespace {

// The handle is just a number: the static_cast compiles because HWND is an integer type here.
// Calls on it act on a window record, which setWindowClientSize gives its size.
const HWND kWindow = static_cast<HWND>(0x3a00007);

class SwapChain12 : public Device12Test {
protected:
    // The base SetUp has to run first, since queue, list and inspect come from it. The 640 by 360
    // client size must be set before a test calls create(), which reads the size from the window.
    void SetUp() override {
        Device12Test::SetUp();
        d3dref::setWindowClientSize(kWindow, 640, 360);
        ASSERT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), S_OK);
    }
    // Makes a three-buffer chain, or checks a refusal when expected is an error. The helpers that
    // return a value use EXPECT because ASSERT macros need a void function.
    ComPtr<IDXGISwapChain1> create(DXGI_SWAP_EFFECT effect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, HRESULT expected = S_OK) {
        // The leading zeros are width and height, which tell the swap chain to take the window's
        // client size.
        const DXGI_SWAP_CHAIN_DESC1 desc{0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 3,
                                         DXGI_SCALING_STRETCH, effect, DXGI_ALPHA_MODE_UNSPECIFIED, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH};
        ComPtr<IDXGISwapChain1> chain;
        EXPECT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), kWindow, &desc, nullptr, nullptr, &chain), expected);
        return chain;
    }
    static UINT current(IDXGISwapChain1* chain) {
        ComPtr<IDXGIReferenceSwapChainInspection> seen;
        EXPECT_EQ(chain->QueryInterface(IID_PPV_ARGS(&seen)), S_OK);
        return seen->CurrentBufferIndex();
    }
    // The result holds a reference to the buffer. ResizeBuffers needs such references gone, so the
    // tests mostly use the result as a temporary that ends with its statement.
    ComPtr<ID3D12Resource> bufferOf(IDXGISwapChain1* chain, UINT index) {
        ComPtr<ID3D12Resource> buffer;
        EXPECT_EQ(chain->GetBuffer(index, IID_PPV_ARGS(&buffer)), S_OK);
        return buffer;
    }

    ComPtr<IDXGIFactory2> factory;
};

TEST_F(SwapChain12, ThreeFlipBuffersOfTheWindowsSizePresentedInTurn) {
    auto chain = create();
    ASSERT_TRUE(chain);
    for (UINT i = 0; i < 3; ++i) {
        const D3D12_RESOURCE_DESC desc = bufferOf(chain.Get(), i)->GetDesc();
        EXPECT_EQ(desc.Width, 640u);
        EXPECT_EQ(desc.Height, 360u);
        EXPECT_EQ(inspect->TrackedState(bufferOf(chain.Get(), i).Get(), 0), D3D12_RESOURCE_STATE_PRESENT);
    }
    ComPtr<ID3D12Resource> none;
    // Three buffers have indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(chain->GetBuffer(3, IID_PPV_ARGS(&none)), DXGI_ERROR_INVALID_CALL);

    std::vector<UINT> order;
    for (int i = 0; i < 4; ++i) {
        order.push_back(current(chain.Get()));
        // The sync interval alternates 0, 1, 0, 1; the buffer index must move on by one either way
        // and wrap from 2 to 0.
        ASSERT_EQ(chain->Present(i % 2, 0), S_OK);
    }
    EXPECT_EQ(order, (std::vector<UINT>{0, 1, 2, 0}));
    EXPECT_TRUE(log().empty());
}

TEST_F(SwapChain12, PresentingABufferStillInRenderTargetIsAnEntry) {
    auto chain = create();
    auto buffer = bufferOf(chain.Get(), 0);
    const auto toTarget = CD3DX12_RESOURCE_BARRIER::Transition(buffer.Get(), D3D12_RESOURCE_STATE_PRESENT, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // A recorded barrier changes no state until the list is executed, so run() comes before
    // Present. Buffer 0 is the one a new chain presents first.
    list->ResourceBarrier(1, &toTarget);
    run();
    ASSERT_EQ(chain->Present(1, 0), S_OK);
    ASSERT_EQ(log().size(), 1u);
    EXPECT_NE(log()[0].find("not PRESENT"), std::string::npos) << log()[0];
}

TEST_F(SwapChain12, ResizeKeepsThreeBuffersAtTheNewSize) {
    auto chain = create();
    // Moves the current index from 0 to 1, so that the later check for 0 shows that the resize
    // started the order again.
    ASSERT_EQ(chain->Present(0, 0), S_OK);
    {
        // The scope releases this reference before the second resize. The refusal is cleared from
        // the log, so the final empty check covers the rest of the test.
        auto held = bufferOf(chain.Get(), 1);
        EXPECT_EQ(chain->ResizeBuffers(3, 0, 0, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL) << "a buffer is still held";
        inspect->ClearDebugLog();
    }
    d3dref::setWindowClientSize(kWindow, 800, 600);
    ASSERT_EQ(chain->ResizeBuffers(3, 0, 0, DXGI_FORMAT_UNKNOWN, DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH), S_OK);
    EXPECT_EQ(current(chain.Get()), 0u);
    for (UINT i = 0; i < 3; ++i) {
        EXPECT_EQ(bufferOf(chain.Get(), i)->GetDesc().Width, 800u);
        EXPECT_EQ(bufferOf(chain.Get(), i)->GetDesc().Height, 600u);
    }
    ComPtr<ID3D12Resource> none;
    EXPECT_EQ(chain->GetBuffer(3, IID_PPV_ARGS(&none)), DXGI_ERROR_INVALID_CALL);

    // In full screen a side of 0 takes the display's size.
    d3dref::setDisplayRect({0, 0, 1280, 1024});
    ASSERT_EQ(chain->SetFullscreenState(TRUE, nullptr), S_OK);
    BOOL fullscreen = FALSE;
    ASSERT_EQ(chain->GetFullscreenState(&fullscreen, nullptr), S_OK);
    EXPECT_TRUE(fullscreen);
    ASSERT_EQ(chain->ResizeBuffers(3, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    EXPECT_EQ(bufferOf(chain.Get(), 2)->GetDesc().Width, 1280u);
    EXPECT_EQ(bufferOf(chain.Get(), 2)->GetDesc().Height, 1024u);
    EXPECT_TRUE(log().empty());
}

TEST_F(SwapChain12, RefusedDescriptionsAndWindows) {
    // The window still has its 640 by 360 size here, so it is the swap effect that is refused.
    // With a size of 0 by 0 the next two calls fail on the window instead.
    create(DXGI_SWAP_EFFECT_DISCARD, DXGI_ERROR_INVALID_CALL);
    d3dref::setWindowClientSize(kWindow, 0, 0);
    create(DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, DXGI_ERROR_INVALID_CALL);
    EXPECT_EQ(factory->MakeWindowAssociation(kWindow, DXGI_MWA_NO_ALT_ENTER), DXGI_ERROR_INVALID_CALL);
}

TEST_F(SwapChain12, AFullScreenHostReshapesItsWindowRecord) {
    d3dref::setDisplayRect({0, 0, 2560, 1440});
    SetWindowLong(kWindow, GWL_STYLE, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    ASSERT_EQ(factory->MakeWindowAssociation(kWindow, DXGI_MWA_NO_ALT_ENTER), S_OK);

    // What a host does for a popup window: lose caption and frame, cover the display, maximise.
    const LONG style = GetWindowLong(kWindow, GWL_STYLE);
    ASSERT_TRUE(style & WS_POPUP);
    // The mask clears 0x00CF0000: caption, system menu, thick frame and both size boxes. The style
    // 0x90C80000 becomes 0x90000000, keeping WS_POPUP and WS_VISIBLE. SetWindowLong returns the
    // previous style.
    EXPECT_EQ(SetWindowLong(kWindow, GWL_STYLE, style & 0xFF30FFFF), style);
    DEVMODEW mode{};
    ASSERT_TRUE(EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, 2560u);
    EXPECT_EQ(mode.dmPelsHeight, 1440u);
    ASSERT_TRUE(SetWindowPos(kWindow, HWND_TOPMOST, mode.dmPosition.x, mode.dmPosition.y, mode.dmPelsWidth, mode.dmPelsHeight,
                             SWP_FRAMECHANGED | SWP_NOACTIVATE));
    // ShowWindow reports whether the window was visible before the call, and WS_VISIBLE survived
    // the mask.
    EXPECT_TRUE(ShowWindow(kWindow, SW_SHOWMAXIMIZED));

    d3dref::WindowRecord record;
    ASSERT_TRUE(d3dref::windowRecord(kWindow, record));
    EXPECT_EQ(record.style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_TRUE(record.style & WS_POPUP);
    EXPECT_TRUE(record.topmost);
    EXPECT_EQ(record.width, 2560u);
    EXPECT_EQ(record.height, 1440u);
    EXPECT_EQ(record.showCommand, SW_SHOWMAXIMIZED);
    EXPECT_EQ(record.associationFlags, UINT{DXGI_MWA_NO_ALT_ENTER});
    // The swap chain then takes the window's new size.
    auto chain = create();
    EXPECT_EQ(bufferOf(chain.Get(), 0)->GetDesc().Width, 2560u);

    // Unknown windows and calls are refused without effect.
    const HWND unknown = static_cast<HWND>(99);
    EXPECT_EQ(GetWindowLong(unknown, GWL_STYLE), 0);
    EXPECT_FALSE(SetWindowPos(unknown, HWND_TOP, 0, 0, 1, 1, 0));
    // The same call succeeded above with ENUM_CURRENT_SETTINGS; mode number 0 is refused.
    EXPECT_FALSE(EnumDisplaySettings(nullptr, 0, &mode));
}

} // namespace
} // namespace d3d12test

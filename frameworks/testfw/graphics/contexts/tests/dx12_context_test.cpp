// The host's Direct3D 12 context: its window handle where test libraries read it, and its window
// record on the reference machine.

#include <testfw/contexts/Dx12GraphicsContext.h>

#include <d3dref/system.h>
#include <directx/d3d12.h>
#include <dxguids/dxguids.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

namespace {

using Microsoft::WRL::ComPtr;

// Checks two promises of a Dx12GraphicsContext: its window handle sits directly behind the
// virtual-table pointer, and a window record with its size exists on the reference machine while
// it lives. The fixture installs a one-adapter system before a test and resets it afterwards. One
// test reads the handle from the object's bytes, makes a swap chain on it and follows the chain's
// size through a resize; the other looks the record up during and after the context's life.
constexpr unsigned long kWindow = 0x2c00011;

// What a test library reads: the first data member behind the virtual-table pointer.
unsigned long handleOf(const GraphicsContext& context) {
    unsigned long window = 0;
    // Copying the bytes avoids an aliasing cast. The offset holds only while the base class brings
    // no data member of its own.
    std::memcpy(&window, reinterpret_cast<const char*>(&context) + sizeof(void*), sizeof window);
    return window;
}

class Dx12Context : public ::testing::Test {
protected:
    void SetUp() override {
        d3dref::AdapterDesc adapter;
        std::wcsncpy(adapter.desc.Description, L"Adapter", 127);
        adapter.createsD3D12Devices = true;
        d3dref::setSystem({{adapter}});
    }
    void TearDown() override { d3dref::resetSystem(); }
};

TEST_F(Dx12Context, HandsItsWindowToATestLibraryThatMakesASwapChainOnIt) {
    Dx12GraphicsContext context(kWindow, 1024, 576);
    EXPECT_EQ(context.type(), GraphicsContext::CONTEXT_DX12);
    EXPECT_EQ(context.majorVersion(), 12);
    const unsigned long handle = handleOf(context);
    // Fatal, because the swap chain below is made on this handle.
    ASSERT_EQ(handle, kWindow);

    ComPtr<ID3D12Device> device;
    ASSERT_EQ(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)), S_OK);
    const D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, D3D12_COMMAND_QUEUE_FLAG_NONE, 1};
    ComPtr<ID3D12CommandQueue> queue;
    ASSERT_EQ(device->CreateCommandQueue(&queueDesc, IID_PPV_ARGS(&queue)), S_OK);
    ComPtr<IDXGIFactory2> factory;
    ASSERT_EQ(CreateDXGIFactory1(IID_PPV_ARGS(&factory)), S_OK);
    // Width and height 0 tell DXGI to take the window's client size, so 1024x576 can come only
    // from the context's record.
    const DXGI_SWAP_CHAIN_DESC1 desc{0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT, 3,
                                     DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL, DXGI_ALPHA_MODE_UNSPECIFIED, 0};
    ComPtr<IDXGISwapChain1> chain;
    // Under Direct3D 12 the first argument is the command queue, not the device.
    ASSERT_EQ(factory->CreateSwapChainForHwnd(queue.Get(), static_cast<HWND>(handle), &desc, nullptr, nullptr, &chain), S_OK);
    DXGI_SWAP_CHAIN_DESC1 made{};
    ASSERT_EQ(chain->GetDesc1(&made), S_OK);
    EXPECT_EQ(made.Width, 1024u);
    EXPECT_EQ(made.Height, 576u);

    context.resize(1280, 720);
    // Zeros and UNKNOWN keep the buffer count and format and take the window's size again; without
    // this call the chain would keep its old buffers.
    ASSERT_EQ(chain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    ASSERT_EQ(chain->GetDesc1(&made), S_OK);
    EXPECT_EQ(made.Width, 1280u);
}

TEST_F(Dx12Context, TheWindowRecordLivesAsLongAsTheContext) {
    d3dref::WindowRecord record;
    {
        Dx12GraphicsContext context(kWindow, 800, 600);
        ASSERT_TRUE(d3dref::windowRecord(static_cast<HWND>(kWindow), record));
        EXPECT_EQ(record.width, 800u);
        EXPECT_EQ(record.height, 600u);
        // The valid side, 300, is dropped together with the 0, so the height stays 600.
        context.resize(0, 300);
        ASSERT_TRUE(d3dref::windowRecord(static_cast<HWND>(kWindow), record));
        EXPECT_EQ(record.height, 600u) << "a side of 0 changes nothing";
    }
    EXPECT_FALSE(d3dref::windowRecord(static_cast<HWND>(kWindow), record));
}

} // namespace

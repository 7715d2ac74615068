/*
 * Checks how the backend sets up, presents and resizes its swap chain, by comparing its own fields
 * with what d3dref recorded for the same window, chain and descriptors. A test first puts the
 * window into the wanted state, because Create takes mode and size from it. Frames are then
 * recorded through command buffer 0 and presented with CustomAction(0, -1), which moves m_current
 * to the next of three back buffers. The render target indices link a back buffer to its
 * descriptor and have to stay valid across a resize.
 */
#include <d3dref/win32.h>

#include "d3d12_barriers.h"
#include "d3d12_fixture.h"

using namespace D3D12_backend;

namespace {

class D3D12SwapChainTest : public D3D12Test
{
protected:
    // Asks the backend's swap chain for its inspection interface. The result holds a reference to
    // the chain, so the tests use it as a temporary and do not keep it across a resize or
    // DestroyContext.
    ComPtr<IDXGIReferenceSwapChainInspection> Chain(D3D12_backend::D3D12_backend& backend)
    {
        ComPtr<IDXGIReferenceSwapChainInspection> chain;
        EXPECT_EQ(backend.m_system_buffers->m_swap_chain.As(&chain), S_OK);
        return chain;
    }
    ComPtr<ID3D12Resource> Buffer(D3D12_backend::D3D12_backend& backend, UINT index)
    {
        ComPtr<ID3D12Resource> buffer;
        EXPECT_EQ(backend.m_system_buffers->m_swap_chain->GetBuffer(index, IID_PPV_ARGS(&buffer)), S_OK);
        return buffer;
    }
    // Looks up what the descriptor at this index of the render target heap currently views, which
    // shows whether a slot was rewritten after a resize.
    d3dref::DescriptorRecord TargetView(D3D12_backend::D3D12_backend& backend, uint32_t index)
    {
        return m_inspect->CpuDescriptor(backend.m_heaps->m_color_attachment_heap.GetCPUHandle(index), D3D12_DESCRIPTOR_HEAP_TYPE_RTV);
    }
    // Returns a copy of the window's record, so it has to be taken after the change that is to be
    // checked.
    static d3dref::WindowRecord Window()
    {
        d3dref::WindowRecord record;
        EXPECT_TRUE(d3dref::windowRecord(kTestWindow, record));
        return record;
    }
};

TEST_F(D3D12SwapChainTest, TheWindowStyleDecidesBetweenWindowAndFullScreen)
{
    struct Case
    {
        const char* name;
        LONG style;
        bool no_fullscreen;
        bool fullscreen;
        UINT sync_interval;
    };
    // Holds the popup bit and the caption and frame bits together, so the test can see that the
    // latter are removed.
    constexpr auto kPopup = static_cast<LONG>(WS_POPUP | WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The popup bit alone decides m_windowed. Full screen needs the popup bit and no_fullscreen
    // false, while the sync interval follows no_fullscreen alone: 0 when it is false, 1 when it is
    // true.
    const Case table[] = {
        {"window with a caption", WS_OVERLAPPEDWINDOW | WS_VISIBLE, false, false, 0},
        {"popup-style host", kPopup, false, true, 0},
        {"popup-style host, no full screen", kPopup, true, false, 1},
        {"window with a caption, no full screen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, true, false, 1},
    };
    d3dref::setDisplayRect({0, 0, 1280, 720});
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // The rows share one window. The last row follows two popup rows and still expects no
        // position changes, so the state they left must be gone before Create runs.
        d3dref::setWindowClientSize(kTestWindow, 0, 0);
        d3dref::setWindowClientSize(kTestWindow, 64, 32);
        // Has to precede Create, which chooses between window and full screen by this style.
        SetWindowLong(kTestWindow, GWL_STYLE, c.style);
        D3D12_backend::D3D12_backend& backend = Create("", c.no_fullscreen);
        const D3D12_system_buffers& buffers = *backend.m_system_buffers;
        const bool popup = (c.style & WS_POPUP) != 0;
        EXPECT_EQ(buffers.m_windowed, !popup);
        EXPECT_EQ(buffers.m_fullscreen, c.fullscreen);
        EXPECT_EQ(buffers.m_swap_chain_flags, popup ? 0u : UINT{DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH});
        const d3dref::WindowRecord window = Window();
        EXPECT_EQ(window.associationFlags, UINT{DXGI_MWA_NO_ALT_ENTER});
        if (popup) {
            EXPECT_EQ(window.style, static_cast<LONG>(WS_POPUP | WS_VISIBLE)) << "caption and frame bits are cleared";
            EXPECT_TRUE(window.topmost);
            EXPECT_EQ(window.x, 0);
            EXPECT_EQ(window.y, 0);
            // The size of the display rectangle set before the loop, not the 64 x 32 client size.
            EXPECT_EQ(window.width, 1280u);
            EXPECT_EQ(window.height, 720u);
            EXPECT_EQ(window.showCommand, SW_SHOWMAXIMIZED);
        } else {
            // A captioned window is left as it was: same style, not moved, not shown again.
            EXPECT_EQ(window.style, c.style);
            EXPECT_EQ(window.positionChanges, 0u);
            EXPECT_EQ(window.showCommand, 0);
        }

        DXGI_SWAP_CHAIN_DESC1 desc{};
        ASSERT_EQ(buffers.m_swap_chain->GetDesc1(&desc), S_OK);
        EXPECT_EQ(desc.BufferCount, 3u);
        EXPECT_EQ(desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL);
        EXPECT_EQ(desc.Format, DXGI_FORMAT_R8G8B8A8_UNORM);
        EXPECT_EQ(desc.Flags, buffers.m_swap_chain_flags);
        // The third row counts no resize below and still has a width of 1280, so its chain was
        // created at the enlarged size.
        EXPECT_EQ(desc.Width, popup ? 1280u : 64u);
        BOOL fullscreen = FALSE;
        ASSERT_EQ(buffers.m_swap_chain->GetFullscreenState(&fullscreen, nullptr), S_OK);
        EXPECT_EQ(fullscreen != FALSE, c.fullscreen);
        // A flip-model chain must have its buffers resized after it enters full screen, hence one
        // resize in the second row and none in the others.
        EXPECT_EQ(Chain(backend)->ResizeCount(), c.fullscreen ? 1u : 0u);

        CustomAction(0, -1);
        EXPECT_EQ(Chain(backend)->LastSyncInterval(), c.sync_interval);
        EXPECT_EQ(Chain(backend)->LastPresentFlags(), 0u);
        // The fixture's own reference is dropped before the context goes, so that it does not
        // outlive it. The next row calls Create again.
        m_inspect.Reset();
        DestroyContext();
    }
}

TEST_F(D3D12SwapChainTest, SystemBuffersAreViewedAndInThePresentState)
{
    D3D12_backend::D3D12_backend& backend = Create();
    const D3D12_system_buffers& buffers = *backend.m_system_buffers;
    EXPECT_TRUE(buffers.m_initialised);
    for (UINT i = 0; i < 3; ++i) {
        const D3D12_texture& buffer = *buffers.m_back_buffers[i];
        // The backend's texture must wrap the very buffer the chain hands out for this index, not
        // a copy or a buffer in another order.
        EXPECT_EQ(IdOf(buffer.m_resource.Get()), IdOf(Buffer(backend, i).Get()));
        EXPECT_EQ(buffer.m_state, D3D12_RESOURCE_STATE_PRESENT);
        EXPECT_EQ(TargetView(backend, buffers.m_rtv_indices[i]).resource, IdOf(buffer.m_resource.Get()));
    }
    const D3D12_texture& depth = *buffers.m_depth_buffer;
    const D3D12_RESOURCE_DESC desc = depth.m_resource->GetDesc();
    EXPECT_EQ(desc.Format, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 32u);
    // Direct3D 12 accepts the deny flag only together with the depth-stencil flag. This depth
    // buffer can therefore not be read by shaders.
    EXPECT_EQ(desc.Flags, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL | D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE);
    EXPECT_EQ(m_inspect->TrackedState(depth.m_resource.Get(), 0), D3D12_RESOURCE_STATE_COMMON);
    const d3dref::DescriptorRecord view =
        m_inspect->CpuDescriptor(backend.m_heaps->m_depth_attachment_heap.GetCPUHandle(buffers.m_dsv_index), D3D12_DESCRIPTOR_HEAP_TYPE_DSV);
    EXPECT_EQ(view.resource, IdOf(depth.m_resource.Get()));
    EXPECT_EQ(view.dsv.Format, DXGI_FORMAT_D32_FLOAT);
    EXPECT_EQ(GetInteger(NGL_SYSTEM_COLOR_FORMAT), 8888);
}

TEST_F(D3D12SwapChainTest, PresentsCycleThroughTheThreeBuffers)
{
    D3D12_backend::D3D12_backend& backend = Create();
    std::vector<uint32_t> order;
    for (int i = 0; i < 4; ++i) {
        // The index is noted before the present, so four rounds are needed to see the wrap from
        // buffer 2 to buffer 0.
        order.push_back(backend.m_system_buffers->m_current);
        EXPECT_EQ(Chain(backend)->CurrentBufferIndex(), backend.m_system_buffers->m_current);
        EXPECT_EQ(IdOf(backend.m_system_buffers->CurrentBackBuffer().m_resource.Get()), IdOf(Buffer(backend, order.back()).Get()));
        CustomAction(0, -1);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 0}));
}

// A frame that renders into the back buffer; the command buffer's End puts it back to present.
void ClearBackBuffer(D3D12_backend::D3D12_backend& backend, const float (&colour)[4], const D3D12_RECT* rect)
{
    BeginCommandBuffer(0);
    D3D12_command_context& context = backend.GetCommandContext(0);
    // The buffer rests in the present state between frames, and a clear is valid only in the
    // render target state.
    AddResourceBarrier(context, &backend.m_system_buffers->CurrentBackBuffer(), 0, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // With no rectangle the count is 0 and the whole view is cleared.
    context.List()->ClearRenderTargetView(backend.m_heaps->m_color_attachment_heap.GetCPUHandle(backend.m_system_buffers->CurrentRenderTargetIndex()),
                                          colour, rect ? 1 : 0, rect);
    // The clear is written straight to the list, so the helper itself has to mark the back buffer
    // as used before EndCommandBuffer runs.
    context.m_back_buffer_used = true;
    EndCommandBuffer(0);
    SubmitCommandBuffer(0);
}

TEST_F(D3D12SwapChainTest, TextureZeroReadsTheCurrentBackBufferBottomRowFirst)
{
    D3D12_backend::D3D12_backend& backend = Create();
    // Blue has alpha 0 on purpose: the 255 expected below then shows that read-back sets alpha to
    // one and does not copy it.
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 0};
    ClearBackBuffer(backend, red, nullptr);
    const D3D12_RECT top{0, 0, 64, 16};
    // No present lies between the two clears, so both reach the same buffer. Rows 0 to 15 turn
    // blue, rows 16 to 31 stay red.
    ClearBackBuffer(backend, blue, &top);
    EXPECT_EQ(backend.m_system_buffers->CurrentBackBuffer().m_state, D3D12_RESOURCE_STATE_PRESENT);

    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_A8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
    ASSERT_EQ(pixels.size(), 64u * 32 * 4);
    for (size_t i = 3; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i], 255) << "every fourth byte";
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255})) << "the bottom row first";
    // The last four bytes are the right-hand pixel of the top row, as the rows come out from
    // bottom to top.
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(m_inspect->TrackedState(backend.m_system_buffers->CurrentBackBuffer().m_resource.Get(), 0), D3D12_RESOURCE_STATE_PRESENT);

    ASSERT_TRUE(GetTextureContent(0, 0, 0, 0, NGL_R8_G8_B8_UNORM, NGL_COLOR_ATTACHMENT, &width, &height, &pixels));
    // Three bytes per pixel without padding at the row ends: 64 x 32 x 3 = 6144.
    EXPECT_EQ(pixels.size(), 64u * 32 * 3);
    CustomAction(0, -1);
    Finish();
}

TEST_F(D3D12SwapChainTest, ResizeKeepsTheRenderTargetIndices)
{
    D3D12_backend::D3D12_backend& backend = Create();
    const float red[4] = {1, 0, 0, 1};
    ClearBackBuffer(backend, red, nullptr);  // recorded lists name the old buffers
    CustomAction(0, -1);
    // Copied by value, since the array in the backend is what the resize might change.
    const std::vector<uint32_t> indices(std::begin(backend.m_system_buffers->m_rtv_indices), std::end(backend.m_system_buffers->m_rtv_indices));
    d3dref::setWindowClientSize(kTestWindow, 100, 50);
    // The new client size reaches the chain with this call; setting the window size alone changes
    // no buffer.
    CustomAction(0, 235173);
    const D3D12_system_buffers& buffers = *backend.m_system_buffers;
    EXPECT_EQ(std::vector<uint32_t>(std::begin(buffers.m_rtv_indices), std::end(buffers.m_rtv_indices)), indices);
    EXPECT_EQ(Chain(backend)->ResizeCount(), 1u);
    // One present had moved the index to 1; after the resize it starts again at 0.
    EXPECT_EQ(buffers.m_current, 0u);
    for (UINT i = 0; i < 3; ++i) {
        // The slot numbers are kept but their contents must be rewritten, or a clear would still
        // address a released buffer.
        EXPECT_EQ(TargetView(backend, indices[i]).resource, IdOf(Buffer(backend, i).Get())) << "index " << i << " views buffer " << i;
        EXPECT_EQ(buffers.m_back_buffers[i]->m_resource->GetDesc().Width, 100u);
    }
    EXPECT_EQ(buffers.m_depth_buffer->m_resource->GetDesc().Width, 64u) << "the depth buffer keeps its size";
    // A further frame shows that the new buffers can be drawn to and presented.
    ClearBackBuffer(backend, red, nullptr);
    CustomAction(0, -1);
    Finish();
}

TEST_F(D3D12SwapChainTest, SwapChainAndPresentFailuresRaise)
{
    // The injected fault hits one call: Create below makes its chain without trouble.
    d3dref::injectFault(d3dref::Call::CreateSwapChainForHwnd, E_FAIL);
    NGL_context_descriptor descriptor;
    descriptor.m_api = NGL_DIRECT3D_12;
    descriptor.m_handles = {reinterpret_cast<void*>(static_cast<intptr_t>(kTestWindow))};
    descriptor.m_log_function = CaptureLog;
    EXPECT_THROW(CreateContext(descriptor), std::exception);
    // A failed CreateContext must leave no half-built instance behind, so that the next Create can
    // start afresh.
    EXPECT_EQ(Instance(), nullptr);

    Create();
    d3dref::injectFault(d3dref::Call::Present1, DXGI_ERROR_DEVICE_REMOVED);
    EXPECT_THROW(CustomAction(0, -1), std::exception);
}

}  // namespace

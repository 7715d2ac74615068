/*
 * Owns the window's swap chain, its back buffers and the depth buffer, and keeps track of which
 * back buffer is current. The constructor prepares the window, creates the swap chain, enters
 * fullscreen if wanted, reserves descriptors and then creates the textures, in that order because
 * each step relies on the one before. Present shows a frame and moves to the next buffer. Resize
 * waits for the queue, drops the references to the old back buffers and repeats only the
 * back-buffer step.
 */
#include "d3d12_system_buffers.h"

#include <cstdint>

#include <d3dref/win32.h>

#include "d3d12_backend.h"
#include "d3d12_command_queue.h"
#include "d3d12_conversions.h"

namespace D3D12_backend {

namespace {

constexpr LONG kFrameBits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

HWND WindowOf(void* handle)
{
    return static_cast<HWND>(reinterpret_cast<intptr_t>(handle));
}

}  // namespace

D3D12_system_buffers::D3D12_system_buffers(D3D12_backend& backend, IDXGIFactory2* factory, D3D12_command_queue& queue)
    : m_backend(backend), m_queue(queue)
{
    const HWND window = WindowOf(backend.m_window);
    const LONG style = GetWindowLong(window, GWL_STYLE);
    // The window style decides the mode: a popup window is stretched over the display, any other
    // style is treated as windowed.
    m_windowed = (style & WS_POPUP) == 0;
    m_no_fullscreen = backend.m_no_fullscreen;
    m_swap_chain_flags = m_windowed ? UINT{DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH} : 0u;
    // Must come before the swap chain is created, which takes its size from the window because the
    // description gives 0 by 0.
    if (!m_windowed)
        FillDisplay(window, style);

    // Flip-model swap chains do not support multisampled back buffers, hence the sample count of
    // 1.
    const DXGI_SWAP_CHAIN_DESC1 desc{0, 0, DXGI_FORMAT_R8G8B8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                     kBufferCount, DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                     DXGI_ALPHA_MODE_UNSPECIFIED, m_swap_chain_flags};
    ThrowIfFailed(factory->CreateSwapChainForHwnd(queue.Queue(), window, &desc, nullptr, nullptr, &m_swap_chain));
    // Keeps DXGI from switching modes on Alt+Enter, which would leave m_fullscreen out of step
    // with the swap chain.
    ThrowIfFailed(factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER));

    m_fullscreen = !m_windowed && !m_no_fullscreen;
    if (m_fullscreen) {
        ThrowIfFailed(m_swap_chain->SetFullscreenState(TRUE, nullptr));
        // A flip-model swap chain needs its buffers resized after a fullscreen change before it
        // can present. No back buffer has been fetched yet, so no reference stands in the way.
        m_swap_chain->ResizeBuffers(kBufferCount, 0, 0, DXGI_FORMAT_UNKNOWN, m_swap_chain_flags);
    }

    D3D12_CPU_DESCRIPTOR_HANDLE handle{};
    // Descriptor slots are reserved once and kept as indices; CreateBackBuffers writes new views
    // into the same slots after each resize. A full heap ends construction with an exception.
    for (uint32_t& index : m_rtv_indices)
        if (!backend.m_heaps->m_color_attachment_heap.Allocate(index, handle))
            throw std::exception();
    if (!backend.m_heaps->m_depth_attachment_heap.Allocate(m_dsv_index, handle))
        throw std::exception();
    CreateBackBuffers();
    CreateDepthBuffer();
    m_initialised = true;
}

D3D12_system_buffers::~D3D12_system_buffers()
{
    // DXGI requires a swap chain to leave fullscreen before it is released.
    if (m_fullscreen && m_swap_chain)
        m_swap_chain->SetFullscreenState(FALSE, nullptr);
    m_depth_buffer.reset();
    for (auto& buffer : m_back_buffers)
        buffer.reset();
    m_swap_chain.Reset();
}

void D3D12_system_buffers::FillDisplay(HWND window, LONG style)
{
    SetWindowLong(window, GWL_STYLE, style & ~kFrameBits);
    DEVMODEW mode{};
    // The size field must be filled in before the call, which uses it to tell the structure's
    // version.
    mode.dmSize = sizeof mode;
    EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    // SWP_FRAMECHANGED makes the style set above take effect; without it the window could keep its
    // old frame metrics.
    SetWindowPos(window, HWND_TOPMOST, mode.dmPosition.x, mode.dmPosition.y, static_cast<int>(mode.dmPelsWidth),
                 static_cast<int>(mode.dmPelsHeight), SWP_FRAMECHANGED | SWP_NOACTIVATE);
    ShowWindow(window, SW_SHOWMAXIMIZED);
}

void D3D12_system_buffers::CreateBackBuffers()
{
    // The buffers are all new here, so tracking starts again at the first one.
    m_current = 0;
    for (uint32_t i = 0; i < kBufferCount; ++i) {
        auto buffer = std::make_unique<D3D12_texture>();
        ThrowIfFailed(m_swap_chain->GetBuffer(i, IID_PPV_ARGS(&buffer->m_resource)));
        const D3D12_RESOURCE_DESC desc = buffer->m_resource->GetDesc();
        buffer->m_format = desc.Format;
        buffer->m_width = static_cast<uint32_t>(desc.Width);
        buffer->m_height = desc.Height;
        buffer->m_is_renderable = true;
        // Swap-chain buffers start in the present state, so the first recorded transition must
        // start from it.
        buffer->m_state = D3D12_RESOURCE_STATE_PRESENT;
        buffer->m_rtv_indices = {m_rtv_indices[i]};
        // With no view description, the view takes its format and dimension from the buffer.
        m_backend.m_device->CreateRenderTargetView(buffer->m_resource.Get(), nullptr,
                                                   m_backend.m_heaps->m_color_attachment_heap.GetCPUHandle(m_rtv_indices[i]));
        m_back_buffers[i] = std::move(buffer);
    }
}

void D3D12_system_buffers::CreateDepthBuffer()
{
    auto depth = std::make_unique<D3D12_texture>();
    depth->m_width = static_cast<uint32_t>(m_backend.m_system_width);
    depth->m_height = static_cast<uint32_t>(m_backend.m_system_height);
    depth->m_format = DXGI_FORMAT_D32_FLOAT;
    depth->m_is_renderable = true;
    depth->m_is_color = false;

    const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, D3D12_CPU_PAGE_PROPERTY_UNKNOWN, D3D12_MEMORY_POOL_UNKNOWN, 1, 1};
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = depth->m_width;
    desc.Height = depth->m_height;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_D32_FLOAT;
    desc.SampleDesc = {1, 0};
    // The depth buffer serves depth testing only; denying shader access means it cannot be
    // sampled.
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL | D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE;
    D3D12_CLEAR_VALUE clear{};
    clear.Format = DXGI_FORMAT_D32_FLOAT;
    // Clearing to this same value, 1.0, is the fast path, so it is also stored in the texture for
    // later use.
    clear.DepthStencil = {1.0f, 0};
    depth->m_clear_value = clear;
    ThrowIfFailed(m_backend.m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON, &clear,
                                                              IID_PPV_ARGS(&depth->m_resource)));
    depth->m_state = D3D12_RESOURCE_STATE_COMMON;

    D3D12_DEPTH_STENCIL_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_D32_FLOAT;
    view.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    view.Flags = D3D12_DSV_FLAG_NONE;
    m_backend.m_device->CreateDepthStencilView(depth->m_resource.Get(), &view,
                                               m_backend.m_heaps->m_depth_attachment_heap.GetCPUHandle(m_dsv_index));
    depth->m_dsv_indices = {m_dsv_index};
    m_depth_buffer = std::move(depth);
}

void D3D12_system_buffers::Present()
{
    // A sync interval of 1 waits for the vertical blank and is used when m_no_fullscreen is set; 0
    // presents without waiting.
    ThrowIfFailed(m_swap_chain->Present(m_no_fullscreen ? 1 : 0, 0));
    // Follows the swap chain's own rotation by counting, so it must advance once per successful
    // Present; a failed one throws before this line.
    m_current = (m_current + 1) % kBufferCount;
}

void D3D12_system_buffers::Resize()
{
    // The GPU may still be drawing to the old buffers, so the queue has to finish before they are
    // released.
    m_queue.SignalAndWait();
    for (auto& buffer : m_back_buffers)
        buffer.reset();
    // Idle command lists may still hold the buffers they named; they are made again on use.
    for (D3D12_command_context* context : m_backend.m_command_contexts)
        context->ReleaseList();
    m_backend.m_upload_context->ReleaseList();
    if (m_fullscreen)
        m_swap_chain->SetFullscreenState(TRUE, nullptr);
    // Fails while any reference to a back buffer is still held, which is why the textures and
    // command lists are released first. Zero sizes take the window's current client area.
    m_swap_chain->ResizeBuffers(kBufferCount, 0, 0, DXGI_FORMAT_UNKNOWN, m_swap_chain_flags);
    CreateBackBuffers();
}

}  // namespace D3D12_backend

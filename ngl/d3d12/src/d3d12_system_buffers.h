// D3D12_system_buffers: the back end's swap chain on the window of the context descriptor, its
// three flip-sequential back buffers with their render-target views, and the system depth buffer.
// A popup-style window is made to cover the primary display and the swap chain goes full screen.
#pragma once

#include <cstdint>
#include <memory>

#include "d3d12_com.h"
#include "d3d12_texture.h"

namespace D3D12_backend {

class D3D12_backend;
class D3D12_command_queue;

class D3D12_system_buffers
{
public:
    static constexpr uint32_t kBufferCount = 3;

    // Swap chain, views and depth buffer creation failures raise.
    D3D12_system_buffers(D3D12_backend& backend, IDXGIFactory2* factory, D3D12_command_queue& queue);
    // Called after the GPU is idle; leaves full screen first.
    ~D3D12_system_buffers();
    D3D12_system_buffers(const D3D12_system_buffers&) = delete;
    D3D12_system_buffers& operator=(const D3D12_system_buffers&) = delete;

    // The back buffers at index 0, 1 and 2 of the swap chain, viewed at the kept render-target
    // indices; the current index becomes 0.
    void CreateBackBuffers();
    // Sync interval 1 with the no-fullscreen flag, else 0; a failure raises. Advances the index.
    void Present();
    // Waits for the GPU, then resizes the swap chain's buffers to the window and views them again.
    void Resize();

    D3D12_texture& CurrentBackBuffer() { return *m_back_buffers[m_current]; }
    uint32_t CurrentRenderTargetIndex() const { return m_rtv_indices[m_current]; }

    bool m_initialised = false;
    bool m_windowed = true;
    bool m_no_fullscreen = false;
    bool m_fullscreen = false;
    UINT m_swap_chain_flags = 0;
    ComPtr<IDXGISwapChain1> m_swap_chain;
    std::unique_ptr<D3D12_texture> m_back_buffers[kBufferCount];
    std::unique_ptr<D3D12_texture> m_depth_buffer;
    uint32_t m_rtv_indices[kBufferCount] = {};
    uint32_t m_dsv_index = 0;
    uint32_t m_current = 0;

private:
    void FillDisplay(HWND window, LONG style);
    void CreateDepthBuffer();

    D3D12_backend& m_backend;
    D3D12_command_queue& m_queue;
};

}  // namespace D3D12_backend

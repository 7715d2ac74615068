#pragma once
// The DXGI swap chain of a Direct3D 12 command queue: flip-model buffers that are committed
// textures of the queue's device, presented in turn.

#include <d3dref/system.h>
#include <dxgi1_2.h>
#include <dxguids/dxguids.h>

namespace d3dref::d3d12 {

// A swap chain over a validated description on a known window.
HRESULT createSwapChain(IDXGIFactory2* factory, ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc,
                        IDXGISwapChain1** swapChain);

} // namespace d3dref::d3d12

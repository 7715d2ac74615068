#pragma once
// The DXGI side of the host: a factory with one adapter, and a swap chain over a back buffer.

#include "com.h"

#include <dxgi1_2.h>

#include <vector>

namespace d3dref {

// Each returns a new object with one reference.
IDXGIFactory2* createFactory(std::vector<DXGI_ADAPTER_DESC1> adapters);
// `window` 0: a swap chain of no window, whose buffers cannot take the window's size.
IDXGISwapChain1* createSwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer,
                                 const DXGI_SWAP_CHAIN_DESC1& desc, HWND window = 0);

} // namespace d3dref

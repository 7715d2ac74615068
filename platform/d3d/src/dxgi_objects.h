#pragma once
// The DXGI side of the host: a factory with one adapter, and a swap chain over a back buffer.

#include "com.h"

#include <dxgi1_2.h>

namespace d3dref {

// Each returns a new object with one reference.
IDXGIFactory2* createFactory(const DXGI_ADAPTER_DESC1& adapter);
IDXGISwapChain1* createSwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer,
                                 const DXGI_SWAP_CHAIN_DESC1& desc);

} // namespace d3dref

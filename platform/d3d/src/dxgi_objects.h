#pragma once
// The DXGI side of the host: a factory over a list of adapters, and a swap chain over a back buffer.

#include "com.h"

#include <d3dref/test_adapters.h>
#include <dxgi1_2.h>

namespace d3dref {

// Each returns a new object with one reference.
IDXGIFactory2* createFactory(std::vector<TestAdapter> adapters);
IDXGISwapChain1* createSwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer,
                                 const DXGI_SWAP_CHAIN_DESC1& desc);

// What an adapter of this layer was made from; null for an adapter of another implementation.
const TestAdapter* adapterSetup(IDXGIAdapter* adapter);

} // namespace d3dref

#pragma once
// The DXGI side of the host: a factory over a list of adapters, and a swap chain over a back buffer.

#include "com.h"

#include <d3dref/system.h>
#include <dxgi1_2.h>

#include <vector>

namespace d3dref {

// Each returns a new object with one reference.
IDXGIFactory2* createFactory(std::vector<AdapterDesc> adapters);
// `window` 0: a swap chain of no window, whose buffers cannot take the window's size.
IDXGISwapChain1* createSwapChain(IDXGIFactory2* factory, ID3D11Device* device, ID3D11Texture2D* backBuffer,
                                 const DXGI_SWAP_CHAIN_DESC1& desc, HWND window = 0);

// Fills a side of 0 with the window's client size, or the display's in full screen; false for a
// window the machine does not know.
bool resolveSize(HWND window, bool fullscreen, UINT& width, UINT& height);

// What an adapter of this layer was made from; null for an adapter of another implementation.
const AdapterDesc* adapterSetup(IDXGIAdapter* adapter);

} // namespace d3dref

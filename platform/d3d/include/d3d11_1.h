#pragma once
// Direct3D 11.1 additions the benchmark uses: the device and context revisions and DiscardView.

#include <d3d11.h>

struct ID3D11DeviceContext1 : public ID3D11DeviceContext {
    // The view's contents become undefined; the reference device fills them with a marker byte.
    virtual void STDMETHODCALLTYPE DiscardView(ID3D11View* pResourceView) = 0;
};
VANTREL_D3D_IID(ID3D11DeviceContext1, 0xf03a7168, 0x9246, 0x453a, 0xb0, 0xcb, 0x0b, 0x9d, 0x78, 0x21, 0x58, 0x0e);

struct ID3D11Device1 : public ID3D11Device {
    virtual void STDMETHODCALLTYPE GetImmediateContext1(ID3D11DeviceContext1** ppImmediateContext) = 0;
};
VANTREL_D3D_IID(ID3D11Device1, 0x70201d80, 0x8932, 0x4294, 0x91, 0x13, 0x1a, 0xd8, 0xf0, 0x4c, 0x33, 0x22);

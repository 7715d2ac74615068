#pragma once
// The host's Direct3D 11 context, kept in one process-wide pointer. Every Direct3D object of the
// library is created on GetD3DDevice and every command goes to GetD3DContext. The host owns the
// context; the library never deletes it. Test thread only, no locks.

#include <d3d11.h>

#include <testfw/DXGraphicsContext.h>

namespace ORQ {

// The device and immediate context of the stored context. Calling them while none is stored is a
// caller error.
ID3D11Device* GetD3DDevice();
ID3D11DeviceContext* GetD3DContext();

// The stored context, null when none.
DXGraphicsContext* GetGraphicsContext();

// Width and height of the host's full-window viewport; 0 when no context is stored.
float GetBackBufferWidth();
float GetBackBufferHeight();

// Replaces the stored pointer (null clears it). Only the device globals write it, after retiring
// the previous context.
void StoreGraphicsContext(DXGraphicsContext* context);

} // namespace ORQ

// The Direct3D 12 back end (API id 3). It creates its own device on the adapter the context
// descriptor's text selects (after its last ';', the adapter's LUID in decimal); the first
// platform handle is the window.
#pragma once

namespace D3D12_backend {

// Registers the back end with CreateContext; call once before the first CreateContext.
void RegisterDirect3D12Backend();

}  // namespace D3D12_backend

// The Direct3D 11 back end (API id 2). It creates no device of its own: it borrows the host's
// device, immediate context and back-buffer render-target view from the context descriptor's
// platform handles, in that order, and keeps to the thread that owns the immediate context.
#pragma once

namespace D3D11 {

// Registers the back end with CreateContext; call once before the first CreateContext.
void RegisterDirect3D11Backend();

}  // namespace D3D11

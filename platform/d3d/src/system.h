#pragma once
// The machine's state as the DXGI objects read it (d3dref/system.h sets it).

#include <d3dref/system.h>

namespace d3dref {

SystemDesc currentSystem();
// False for a window the machine does not know.
bool windowClientSize(HWND window, UINT& width, UINT& height);
// The injected failure for this call, or S_OK when the call goes ahead.
HRESULT takeFault(Call call);

} // namespace d3dref

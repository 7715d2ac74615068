#pragma once
// The machine's state as the DXGI objects read it (d3dref/system.h sets it).

#include <d3dref/system.h>

#include <functional>

namespace d3dref {

SystemDesc currentSystem();
// False for a window the machine does not know.
bool windowClientSize(HWND window, UINT& width, UINT& height);
// Applies `change` to a known window's record; false for an unknown window.
bool updateWindow(HWND window, const std::function<void(WindowRecord&)>& change);
RECT displayRect();
// The injected failure for this call, or S_OK when the call goes ahead.
HRESULT takeFault(Call call);

} // namespace d3dref

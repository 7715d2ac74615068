#pragma once
// The Win32 calls the Direct3D 12 back end makes beside Direct3D: events (for fences) and the
// window and display calls of a full-screen swap chain. Windows are the machine's window records
// (d3dref/system.h), keyed by the X11 window id; the display is the machine's display rectangle.

#include <wsl/winadapter.h>

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// An event, auto-reset or manual-reset, signalled or not at creation. The name is ignored.
HANDLE CreateEvent(void* lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// WAIT_OBJECT_0 once signalled (an auto-reset event is reset by it), WAIT_TIMEOUT after the time,
// WAIT_FAILED for a handle that is no event.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL CloseHandle(HANDLE hObject);

#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L

#define HWND_TOP ((HWND)0)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)

#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5

// The window's style or extended style; 0 for a window the machine does not know.
LONG GetWindowLong(HWND hWnd, int nIndex);
// Sets it and returns the previous value; 0 for an unknown window or index.
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
// Moves and sizes the window (its client size follows) and sets or clears topmost.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// Whether the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);

#define ENUM_CURRENT_SETTINGS (static_cast<DWORD>(-1))
#define DM_POSITION 0x00000020L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L

// The current settings of a display: only the members this layer fills.
struct DEVMODEW {
    WORD dmSize;
    DWORD dmFields;
    POINT dmPosition;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFrequency;
};

// Device name null: the primary display. Only ENUM_CURRENT_SETTINGS is known.
BOOL EnumDisplaySettings(LPCWSTR lpszDeviceName, DWORD iModeNum, DEVMODEW* lpDevMode);

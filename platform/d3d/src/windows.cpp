// The window and display calls of d3dref/win32.h on the machine's window records.

#include "system.h"

#include <d3dref/win32.h>

using namespace d3dref;

LONG GetWindowLong(HWND hWnd, int nIndex) {
    WindowRecord record;
    // An unknown window reads as 0, just like a style of 0 or an index not handled here.
    if (!windowRecord(hWnd, record)) return 0;
    if (nIndex == GWL_STYLE) return record.style;
    if (nIndex == GWL_EXSTYLE) return record.exStyle;
    return 0;
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong) {
    if (nIndex != GWL_STYLE && nIndex != GWL_EXSTYLE) return 0;
    // Stays 0 for an unknown window, because updateWindow then does not run the callback.
    LONG previous = 0;
    updateWindow(hWnd, [&](WindowRecord& record) {
        LONG& field = nIndex == GWL_STYLE ? record.style : record.exStyle;
        previous = field;
        field = dwNewLong;
        // Keeps the flag in step with the style bit; SetWindowPos does the same from the flag to
        // the bit.
        if (nIndex == GWL_EXSTYLE) record.topmost = (dwNewLong & WS_EX_TOPMOST) != 0;
    });
    return previous;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    // Negative extents matter only when the size is used; under SWP_NOSIZE they are ignored.
    if (!(uFlags & SWP_NOSIZE) && (cx < 0 || cy < 0)) return FALSE;
    return updateWindow(hWnd, [&](WindowRecord& record) {
        if (!(uFlags & SWP_NOMOVE)) {
            record.x = X;
            record.y = Y;
        }
        // An extent of 0 leaves the recorded size alone but does not fail the call: 0 by 600
        // changes neither width nor height.
        if (!(uFlags & SWP_NOSIZE) && cx > 0 && cy > 0) {
            record.width = static_cast<UINT>(cx);
            record.height = static_cast<UINT>(cy);
        }
        if (!(uFlags & SWP_NOZORDER)) {
            // Any other insert position leaves topmost as it was, and the style bit is then
            // rewritten from it.
            if (hWndInsertAfter == HWND_TOPMOST) record.topmost = true;
            else if (hWndInsertAfter == HWND_NOTOPMOST) record.topmost = false;
            record.exStyle = record.topmost ? (record.exStyle | WS_EX_TOPMOST) : (record.exStyle & ~WS_EX_TOPMOST);
        }
        if (uFlags & SWP_SHOWWINDOW) record.style |= WS_VISIBLE;
        // Counts each call that reaches a known window, even when the flags leave everything else
        // unchanged.
        ++record.positionChanges;
    });
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    BOOL wasVisible = FALSE;
    updateWindow(hWnd, [&](WindowRecord& record) {
        // Read before the style changes, since the result is the former visibility.
        wasVisible = (record.style & WS_VISIBLE) != 0;
        record.showCommand = nCmdShow;
        if (nCmdShow == SW_HIDE) record.style &= ~WS_VISIBLE;
        else record.style |= WS_VISIBLE;
    });
    return wasVisible;
}

BOOL EnumDisplaySettings(LPCWSTR lpszDeviceName, DWORD iModeNum, DEVMODEW* lpDevMode) {
    // Answers for the default display and its current mode only; listing modes by number fails at
    // once.
    if (lpszDeviceName || iModeNum != ENUM_CURRENT_SETTINGS || !lpDevMode) return FALSE;
    const RECT display = displayRect();
    *lpDevMode = DEVMODEW{};
    lpDevMode->dmSize = sizeof(DEVMODEW);
    lpDevMode->dmFields = DM_POSITION | DM_PELSWIDTH | DM_PELSHEIGHT;
    lpDevMode->dmPosition = POINT{display.left, display.top};
    lpDevMode->dmBitsPerPel = 32;
    // Right and bottom are exclusive, so the initial rectangle 0, 0, 1920, 1080 gives 1920 by
    // 1080.
    lpDevMode->dmPelsWidth = static_cast<DWORD>(display.right - display.left);
    lpDevMode->dmPelsHeight = static_cast<DWORD>(display.bottom - display.top);
    lpDevMode->dmDisplayFrequency = 60;
    return TRUE;
}

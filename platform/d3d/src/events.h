#pragma once
// What the Direct3D 12 fences need of events beyond the Win32 calls.

#include <wsl/winadapter.h>

#include <functional>

namespace d3dref {

// SetEvent; false for a handle that is no event.
bool signalEvent(HANDLE handle);
// Runs `hook` whenever a wait finds the event unsignalled, before it blocks: a fence in
// deferred-completion mode completes the work the event waits for there.
bool setEventWaitHook(HANDLE handle, std::function<void()> hook);

} // namespace d3dref

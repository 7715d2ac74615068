// Win32-style events: a flag and a condition variable per handle.

#include <d3dref/win32.h>

#include "events.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace d3dref {
namespace {

// The mutex guards both the flag and the hook. manualReset is set before the handle is published
// and does not change afterwards.
struct Event {
    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset = false;
    bool signalled = false;
    std::function<void()> beforeWait;
};

struct EventTable {
    std::mutex mutex;
    // Shared ownership lets a thread finish its wait on an event whose handle is closed meanwhile.
    std::map<HANDLE, std::shared_ptr<Event>> events;
    // Handles go up by 8 (0x1000, 0x1008) and are not reused, so a closed handle stays unknown
    // instead of naming a newer event.
    uintptr_t next = 0x1000;
};

EventTable& table() {
    static EventTable instance;
    return instance;
}

// The table lock ends on return, before callers lock the event, so the two locks are never nested.
std::shared_ptr<Event> find(HANDLE handle) {
    std::lock_guard lock(table().mutex);
    const auto found = table().events.find(handle);
    return found == table().events.end() ? nullptr : found->second;
}

} // namespace

bool signalEvent(HANDLE handle) {
    const auto event = find(handle);
    if (!event) return false;
    {
        std::lock_guard lock(event->mutex);
        // Set under the lock, so a waiter between its test and its sleep cannot miss the change.
        event->signalled = true;
    }
    // Wakes all waiters. For an auto-reset event the first one to get the lock clears the flag and
    // the others go back to waiting.
    event->changed.notify_all();
    return true;
}

bool setEventWaitHook(HANDLE handle, std::function<void()> hook) {
    const auto event = find(handle);
    if (!event) return false;
    std::lock_guard lock(event->mutex);
    // Replaces an earlier hook; an empty function removes it.
    event->beforeWait = std::move(hook);
    return true;
}

} // namespace d3dref

using namespace d3dref;

HANDLE CreateEvent(void*, BOOL bManualReset, BOOL bInitialState, LPCWSTR) {
    auto event = std::make_shared<Event>();
    event->manualReset = bManualReset != FALSE;
    event->signalled = bInitialState != FALSE;
    std::lock_guard lock(table().mutex);
    const auto handle = reinterpret_cast<HANDLE>(table().next);
    table().next += 8;
    table().events[handle] = std::move(event);
    return handle;
}

BOOL SetEvent(HANDLE hEvent) { return signalEvent(hEvent); }

BOOL ResetEvent(HANDLE hEvent) {
    const auto event = find(hEvent);
    if (!event) return FALSE;
    std::lock_guard lock(event->mutex);
    event->signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    const auto event = find(hHandle);
    if (!event) return WAIT_FAILED;
    std::function<void()> hook;
    {
        std::lock_guard lock(event->mutex);
        // Copied so that it can run unlocked: a hook that signals this same event would otherwise
        // block on the mutex its own thread holds.
        if (!event->signalled) hook = event->beforeWait;
    }
    // Deferred work the event waits for completes now (outside the event's lock).
    if (hook) hook();
    std::unique_lock lock(event->mutex);
    // Tested before sleeping and after each wake-up, so a signal from the hook ends the wait at
    // once, even with a timeout of 0.
    const auto isSignalled = [&] { return event->signalled; };
    if (dwMilliseconds == INFINITE)
        event->changed.wait(lock, isSignalled);
    else if (!event->changed.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), isSignalled))
        return WAIT_TIMEOUT;
    // Still under the lock, so one signal of an auto-reset event lets only one waiter through.
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE hObject) {
    std::lock_guard lock(table().mutex);
    return table().events.erase(hObject) > 0;
}

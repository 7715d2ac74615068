#pragma once
// How new rows reach a cursor: the task is queued and later run on the user-interface thread.
// May be called from any thread.

#include <functional>

class CursorUpdateCallback {
public:
    virtual ~CursorUpdateCallback() = default;
    virtual void postCursorUpdate(std::function<void()> task) = 0;
};

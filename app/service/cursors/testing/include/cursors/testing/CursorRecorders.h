#pragma once
// Test doubles of the cursor callbacks: a queue that stands in for the service's callback queue
// and a cursor listener that records its notifications.

#include <cursors/Cursor.h>
#include <cursors/CursorUpdateCallback.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Keeps the posted updates until runAll runs them in order, as the user-interface thread does.
struct CursorTaskQueue : CursorUpdateCallback {
    std::deque<std::function<void()>> tasks;
    void postCursorUpdate(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void runAll() {
        while (!tasks.empty()) {
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

// Each notification as "aboutToChange first last", "changed first last", "beginReset" or "endReset".
struct RecordingCursorCallback : CursorCallback {
    std::vector<std::string> calls;
    void dataAboutToChange(std::int32_t first, std::int32_t last) override {
        calls.push_back("aboutToChange " + std::to_string(first) + " " + std::to_string(last));
    }
    void dataChanged(std::int32_t first, std::int32_t last) override {
        calls.push_back("changed " + std::to_string(first) + " " + std::to_string(last));
    }
    void beginReset() override { calls.push_back("beginReset"); }
    void endReset() override { calls.push_back("endReset"); }
};

#pragma once
// Runs a piece of work on a thread of its own and waits for it a bounded time, so that a hung
// device or bus never blocks the user-interface thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace ui_display {

// Answers the work's result, or nothing when the thread could not start or did not finish
// within `timeout`. A late worker is abandoned: its thread ends alone, and `discard` receives
// the result nobody waits for any more (to close what it holds). `work` must not throw.
template <typename T>
std::optional<T> runBounded(std::function<T()> work, std::chrono::milliseconds timeout,
                            std::function<void(T&)> discard = {}) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<T> result;
        bool abandoned = false;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, work = std::move(work), discard = std::move(discard)] {
            T value = work();
            std::unique_lock lock(shared->mutex);
            if (shared->abandoned) {
                lock.unlock();
                if (discard) {
                    discard(value);
                }
                return;
            }
            shared->result = std::move(value);
            shared->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(shared->mutex);
    if (!shared->finished.wait_for(lock, timeout, [&] { return shared->result.has_value(); })) {
        shared->abandoned = true;
        return std::nullopt;
    }
    return std::move(shared->result);
}

} // namespace ui_display

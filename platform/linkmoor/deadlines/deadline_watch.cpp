/*
 * Runs one background thread that shuts down sockets whose deadlines have passed. Callers add,
 * move and remove entries in a map guarded by mutex_; watch() and move() also signal changed_, so
 * that run() works out anew how long it may sleep.
 */
#include "deadline_watch.h"

#include <Poco/Exception.h>

namespace linkmoor {

DeadlineWatch& DeadlineWatch::instance() {
    static DeadlineWatch watch;
    return watch;
}

DeadlineWatch::DeadlineWatch() : thread_([this] { run(); }) {}

DeadlineWatch::~DeadlineWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

DeadlineWatch::Id DeadlineWatch::watch(const Poco::Net::StreamSocket& socket, Clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    const Id id = nextId_++;
    entries_.emplace(id, Entry{socket, deadline});
    changed_.notify_all();
    return id;
}

void DeadlineWatch::move(Id id, Clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    // An expired entry keeps its state, because its socket is already shut down and forget() must
    // still report that.
    if (found != entries_.end() && !found->second.expired) {
        found->second.deadline = deadline;
        changed_.notify_all();
    }
}

// An unknown id gives false. Ids start at 1, so the 0 that ScopedDeadline::release() leaves behind
// matches no entry when the destructor calls this again.
bool DeadlineWatch::forget(Id id) {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return false;
    }
    const bool expired = found->second.expired;
    entries_.erase(found);
    return expired;
}

void DeadlineWatch::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        // One pass both expires entries and finds the nearest remaining deadline: with now at 100
        // and deadlines 90, 150 and 130, the first is shut down and the thread sleeps until 130.
        for (auto& [id, entry] : entries_) {
            if (entry.expired) {
                continue;
            }
            if (entry.deadline <= now) {
                entry.expired = true;
                try {
                    entry.socket.shutdown();
                } catch (const Poco::Exception&) {
                    // Already closed or never connected: nothing is waiting on it.
                }
            } else if (entry.deadline < next) {
                next = entry.deadline;
            }
        }
        // No finite deadline is pending, so only a signal can bring work. A spurious wake-up
        // merely repeats the scan.
        if (next == Clock::time_point::max()) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, next);
        }
    }
}

} // namespace linkmoor

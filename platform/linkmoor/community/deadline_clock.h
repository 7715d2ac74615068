#pragma once
// The time on which the connection watcher keeps its deadlines: waiting for a request head and
// waiting on an idle connection. The service reads the steady clock, on which the workers keep the
// deadlines handed on to them; a clock moved on by hand is for a watcher tested on its own.

#include <chrono>

namespace community {

class DeadlineClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~DeadlineClock() = default;
    // Any thread.
    virtual TimePoint now() = 0;
    // How long the watcher waits for its sockets when its next deadline is `untilNext` away; it
    // reads the time again after the wait. Called once before each wait.
    virtual std::chrono::milliseconds longestWait(std::chrono::milliseconds untilNext) { return untilNext; }
};

DeadlineClock& steadyDeadlineClock();

} // namespace community

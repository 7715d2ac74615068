#pragma once

#include <chrono>

namespace filemirror {

// The time on which the mirror measures how long it has waited for a peer. The mirror reads the
// steady clock; tests hand a session a clock they move on by hand.
class WaitClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WaitClock() = default;
    // Any thread.
    virtual TimePoint now() = 0;
};

WaitClock& steadyWaitClock();

} // namespace filemirror

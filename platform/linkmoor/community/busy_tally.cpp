/*
 * Turns the counters into at most one warning line per period.
 */
#include "busy_tally.h"

#include "hexrt/log.h"

namespace community {

void BusyTally::logIfDue(Clock::time_point now, bool isFinal) {
    if (!isFinal && now < periodEnd()) {
        return;
    }
    std::array<long, kReasons> taken{};
    long total = 0;
    for (int reason = 0; reason < kReasons; ++reason) {
        // exchange reads and zeroes in one step, so an add() from another thread lands in this
        // line or the next and is not lost.
        taken[reason] = counts_[reason].exchange(0);
        total += taken[reason];
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - periodStart_).count();
    // Moves on even when nothing was counted, so periodEnd() does not stay in the past.
    periodStart_ = now;
    if (total == 0) {
        return;
    }
    hexrt::log::Logger::log(hexrt::log::Warning,
                            "busy: %s requests answered 503 in the last %s s (connection limit %s, request queue %s, "
                            "mirror slots %s, request memory %s)",
                            total, seconds, taken[ConnectionLimit], taken[RequestQueue], taken[MirrorSlots],
                            taken[RequestMemory]);
}

} // namespace community

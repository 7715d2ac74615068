/*
 * Measures elapsed time as the current reading minus an origin, or returns a frozen reading while
 * stopped. The wall clock is replaceable, but CPU times come from the system regardless.
 */
#include "hexrt/timer.h"

#include <atomic>
#include <chrono>
#include <sys/resource.h>

namespace hexrt {

namespace {

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Atomic, because timers on any thread read it while another may replace it.
std::atomic<ClockSource> g_clock{&monotonicSeconds};

double seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; }

} // namespace

ClockSource cpu_timer::setClockSource(ClockSource clock) {
    return g_clock.exchange(clock ? clock : &monotonicSeconds);
}

cpu_times cpu_timer::now() {
    cpu_times times;
    times.wall = g_clock.load()();
    rusage usage{};
    // If the call fails, both CPU times stay 0.
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        times.user = seconds(usage.ru_utime);
        times.system = seconds(usage.ru_stime);
    }
    return times;
}

void cpu_timer::start() {
    stopped_ = false;
    origin_ = now();
    frozen_ = {};
}

void cpu_timer::stop() {
    if (stopped_) {
        return;
    }
    // Must come before stopped_ is set, or elapsed() would return the old frozen value.
    frozen_ = elapsed();
    stopped_ = true;
}

void cpu_timer::resume() {
    if (!stopped_) {
        return;
    }
    const cpu_times current = now();
    // Moves the origin so the pause is not counted: frozen at 5 and resumed at 20 gives origin 15,
    // so at 22 the timer shows 7.
    origin_.wall = current.wall - frozen_.wall;
    origin_.user = current.user - frozen_.user;
    origin_.system = current.system - frozen_.system;
    stopped_ = false;
}

void cpu_timer::reset() {
    stopped_ = true;
    frozen_ = {};
}

cpu_times cpu_timer::elapsed() const {
    if (stopped_) {
        return frozen_;
    }
    const cpu_times current = now();
    return {current.wall - origin_.wall, current.user - origin_.user, current.system - origin_.system};
}

} // namespace hexrt

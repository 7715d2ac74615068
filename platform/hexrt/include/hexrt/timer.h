#pragma once
// A stopwatch over wall time, with the process's CPU times beside it.

namespace hexrt {

struct cpu_times {
    double wall = 0.0;    // seconds
    double user = 0.0;    // seconds of process CPU time in user mode
    double system = 0.0;  // seconds of process CPU time in kernel mode
};

// Wall clock in seconds from an arbitrary origin. Tests replace it to step time by hand.
using ClockSource = double (*)();

class cpu_timer {
public:
    // Starts running at construction.
    cpu_timer() { start(); }

    void start();   // from zero, running
    void stop();    // freezes the elapsed time
    void resume();  // continues after a stop
    void reset();   // stopped at zero
    bool is_stopped() const { return stopped_; }
    cpu_times elapsed() const;

    // Replaces the process-wide wall clock; null restores the monotonic clock. Returns the old one.
    static ClockSource setClockSource(ClockSource clock);

private:
    static cpu_times now();

    cpu_times origin_{};
    cpu_times frozen_{};
    bool stopped_ = false;
};

} // namespace hexrt

/*
 * Answers system queries through sysconf, POSIX clocks and the file trees named by roots_, and
 * writes log lines to stderr. Temperature, clock and battery calls pass roots_.sys on to query
 * functions, while free memory is parsed here from the meminfo file under roots_.proc.
 */
#include "qxc/os_impl.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "battery_query.h"
#include "sensor_query.h"

namespace QXC {

OSImpl* OSImpl::Create(const char* tag) {
    return Create(tag, Roots());
}

// The object comes from plain new, so the caller owns it.
OSImpl* OSImpl::Create(const char* tag, const Roots& roots) {
    return new OSImpl(tag, roots);
}

OSImpl::OSImpl(const char* tag, const Roots& roots)
    : counterFrequency_(1000000000), secondsPerCount_(1.0 / 1e9), roots_(roots) {
    std::snprintf(tag_, sizeof(tag_), "%s", tag ? tag : "");
}

int OSImpl::GetCpuCoreCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

int OSImpl::GetCpuFrequency(int core) {
    return QueryCpuFrequencyMHz(roots_.sys, core);
}

float OSImpl::GetTemperature() {
    return QueryTemperature(roots_.sys);
}

void OSImpl::Sleep(int ms) {
    // 1500 ms becomes 1 s and 500000000 ns; zero or negative input becomes a zero wait. nanosleep
    // writes the remaining time back into left, so a signal does not restart the full wait.
    timespec left{ms > 0 ? ms / 1000 : 0, ms > 0 ? (ms % 1000) * 1000000L : 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// Monotonic clock, so only the difference between two calls is meaningful, and setting the wall
// clock does not shift it.
double OSImpl::GetTimeMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t counts = static_cast<std::int64_t>(now.tv_sec) * counterFrequency_ + now.tv_nsec;
    return static_cast<double>(counts) * secondsPerCount_ * 1000.0;
}

void OSImpl::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first pass only measures but uses up its argument list, so it works on a copy and args
    // stays fresh for the second.
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (length < 0) {
        va_end(args);
        return;
    }
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    const std::string line = std::string("Log: ") + text.data() + "\n";
    std::fprintf(stderr, "%s", line.c_str());
}

double OSImpl::GetBatteryLevel() {
    const BatteryState state = QueryBatteries(roots_.sys);
    return static_cast<double>(state.remainingCapacity) / static_cast<double>(state.fullChargeCapacity);
}

bool OSImpl::IsOnCharger() {
    const BatteryState state = QueryBatteries(roots_.sys);
    // A machine without a system battery counts as being on external power.
    return !state.hasSystemBattery || state.onExternalPower;
}

int OSImpl::GetFreeMemoryMB() {
    std::ifstream in(roots_.proc + "/meminfo");
    std::string line;
    long long availableKiB = -1;
    while (std::getline(in, line)) {
        if (line.rfind("MemAvailable:", 0) == 0) {
            std::istringstream fields(line.substr(13));
            fields >> availableKiB;
            break;
        }
    }
    // Still -1 when the file could not be opened or has no MemAvailable line.
    if (availableKiB < 0) {
        return -1;
    }
    // KiB to MiB is the same truncation as bytes shifted right by 20.
    const int mb = static_cast<int>(availableKiB >> 10);
    if (g_os) {
        g_os->Log("Total free memory in MB: %d", mb);
    }
    return mb;
}

} // namespace QXC

/*
 * Keeps one fake time in milliseconds that the platform object and hexrt::cpu_timer both read,
 * starting at zero with each new platform.
 */
#include "testbase/testing/test_platform.h"

#include <cstdarg>
#include <cstdio>

#include "hexrt/timer.h"

namespace orq_testing {

namespace {

double g_nowMs = 0.0;

// The timer's source counts in seconds: 1500 ms reads as 1.5.
double NowSeconds() { return g_nowMs / 1000.0; }

} // namespace

TestPlatform::TestPlatform() {
    g_nowMs = 0.0;
    hexrt::cpu_timer::setClockSource(&NowSeconds);
    QXC::g_os = this;
}

TestPlatform::~TestPlatform() {
    hexrt::cpu_timer::setClockSource(nullptr);
    // Cleared only while it still points here, so a platform installed later stays in place.
    if (QXC::g_os == this) {
        QXC::g_os = nullptr;
    }
}

void TestPlatform::AdvanceMs(double ms) { g_nowMs += ms; }

double TestPlatform::NowMs() { return g_nowMs; }

void TestPlatform::Sleep(int ms) {
    sleepsMs.push_back(ms);
    AdvanceMs(ms);
}

void TestPlatform::Log(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    logLines.emplace_back(text);
}

} // namespace orq_testing

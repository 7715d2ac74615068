#pragma once
// A platform object whose clock only moves when the test says so. While one exists it is
// QXC::g_os and the clock of every hexrt::cpu_timer; Sleep advances the clock instead of waiting.
// One at a time.

#include <functional>
#include <string>
#include <vector>

#include "qxc/os.h"

namespace orq_testing {

class TestPlatform : public QXC::OS {
public:
    TestPlatform();
    ~TestPlatform() override;

    static void AdvanceMs(double ms);
    static double NowMs();

    int GetCpuCoreCount() override { return cpuCores; }
    int GetCpuFrequency(int core) override { return cpuMHz ? cpuMHz(core) : 0; }
    int GetGpuFrequency() override { return gpuMHz; }
    float GetTemperature() override { return temperature; }
    void Sleep(int ms) override;
    double GetTimeMs() override { return NowMs(); }
    const char* GetTag() override { return ""; }
    void Reserved9() override {}
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    // The figures the platform answers; by default those of a machine that reports none.
    float temperature = -1.0f;
    int gpuMHz = -1;
    int cpuCores = 0;
    std::function<int(int core)> cpuMHz;

    std::vector<int> sleepsMs;
    std::vector<std::string> logLines;  // formatted, without "Log: "
};

} // namespace orq_testing

#pragma once
// Linux platform object: monotonic clock, nanosleep, stderr log, /proc and /sys readers.

#include <cstdint>
#include <string>

#include "qxc/os.h"

namespace QXC {

class OSImpl : public OS {
public:
    // Where the memory, battery, temperature and clock readers look; tests lay fixture trees there.
    struct Roots {
        std::string proc = "/proc";
        std::string sys = "/sys";
    };

    // A new object owned by the caller (normally stored in g_os). A tag longer than the
    // 2047-character buffer is cut.
    static OSImpl* Create(const char* tag);
    static OSImpl* Create(const char* tag, const Roots& roots);

    int GetCpuCoreCount() override;
    // From cpufreq; 0 when the core reports no clock.
    int GetCpuFrequency(int core) override;
    bool Reserved2() override { return false; }
    int Reserved3() override { return 0; }
    int Reserved4() override { return 0; }
    int GetGpuFrequency() override { return -1; }
    void Sleep(int ms) override;
    double GetTimeMs() override;
    const char* GetTag() override { return tag_; }
    void Reserved9() override {}
    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    int Reserved11() override { return 0; }
    void Reserved12() override {}
    // From the thermal zones, else the hwmon sensors; -1 when none reports.
    float GetTemperature() override;
    // Remaining over full-charge capacity; 1.0 without a battery.
    double GetBatteryLevel() override;
    double Reserved15() override { return 1.0; }
    void Reserved16() override {}
    void SetBatteryLevel(double level) override { batteryLevel_ = level; }
    void SetBatteryCharging(bool charging) override { charging_ = charging; }
    // True without a system battery or on external power.
    bool IsOnCharger() override;
    std::string Reserved20() override { return std::string(); }
    void Reserved21() override {}
    // Available memory in MiB, rounded down; -1 when it cannot be read.
    int GetFreeMemoryMB() override;

private:
    OSImpl(const char* tag, const Roots& roots);

    std::int64_t counterFrequency_;
    double secondsPerCount_;
    char tag_[2048];
    bool charging_ = false;
    double batteryLevel_ = 0.0;
    Roots roots_;
};

} // namespace QXC

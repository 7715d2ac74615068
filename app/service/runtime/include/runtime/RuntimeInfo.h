#pragma once
// What the service asks the operating system about the processors and the battery while it runs.
// No state: every call asks the system again. Any thread.

#include <cstdint>

namespace tfw {

// Battery states as isDischarging answers them.
enum BatteryState : std::int32_t {
    BATTERY_CHARGING = 0,
    BATTERY_DISCHARGING = 1,
    BATTERY_NOT_CHARGING = 2,
    BATTERY_FULL = 3,
    BATTERY_UNKNOWN = 4,
};

class RuntimeInfo {
public:
    virtual ~RuntimeInfo() = default;
    virtual int cpuCount() = 0;
    virtual double extraMetric1() = 0;
    // In MHz; an index outside 0 to cpuCount() - 1 raises std::out_of_range.
    virtual double cpuMaxFrequency(int index) = 0;
    virtual double cpuCurrentFrequency(int index) = 0;
    virtual double extraMetric2() = 0;
    virtual BatteryState isDischarging() = 0;
    // Remaining capacity in percent; 0 when the full capacity is unknown.
    virtual double batteryLevel() = 0;
    virtual double extraMetric3() = 0;
};

} // namespace tfw

#pragma once
// Run-time information from the kernel's sysfs: the power-supply class for the battery and the
// processors' frequency limits. The roots are parameters so that tests can lay fixture trees.
//
// Without a battery the state is "charging" at level 0, as on a desktop on mains power, so that
// tests that need a discharging battery are refused.

#include <string>

#include "runtime/RuntimeInfo.h"

namespace tfw {

class LinuxRuntimeInfo : public RuntimeInfo {
public:
    explicit LinuxRuntimeInfo(std::string powerSupplyRoot = "/sys/class/power_supply",
                              std::string cpuRoot = "/sys/devices/system/cpu");

    int cpuCount() override;
    double extraMetric1() override { return 0.0; }
    double cpuMaxFrequency(int index) override;
    double cpuCurrentFrequency(int index) override;
    double extraMetric2() override { return 0.0; }
    BatteryState isDischarging() override;
    double batteryLevel() override;
    double extraMetric3() override { return 0.0; }

private:
    // The folder of the first supply (in name order) whose type is "Battery"; empty when none.
    std::string batteryFolder() const;
    double cpuFrequency(int index, const char* file);

    std::string powerSupplyRoot_;
    std::string cpuRoot_;
};

} // namespace tfw

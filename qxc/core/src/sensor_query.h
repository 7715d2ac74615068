#pragma once
// Temperature and processor clocks from a /sys tree, asked afresh on each call.

#include <string>

namespace QXC {

// Degrees Celsius of the first thermal zone (sysRoot/class/thermal/thermal_zone<N>/temp, in
// zone order) that reports a positive reading, else of the first hwmon sensor
// (sysRoot/class/hwmon/hwmon<N>/temp<M>_input) that does; both are in millidegrees. -1 when none.
float QueryTemperature(const std::string& sysRoot);

// Current clock of the core in MHz from sysRoot/devices/system/cpu/cpu<core>/cpufreq/scaling_cur_freq
// (kHz); 0 when unknown.
int QueryCpuFrequencyMHz(const std::string& sysRoot, int core);

} // namespace QXC

#pragma once
// Battery state from the power-supply class of a /sys tree, asked afresh on each call.

#include <cstdint>
#include <string>

namespace QXC {

struct BatteryState {
    // Capacities in mWh or mAh as the supply reports them; 4294967295 while unknown.
    std::uint32_t remainingCapacity = 4294967295u;
    std::uint32_t fullChargeCapacity = 4294967295u;
    bool hasSystemBattery = false;
    bool onExternalPower = false;
};

// Reads up to 100 supplies below sysRoot/class/power_supply in name order; later batteries
// overwrite the capacities of earlier ones, the flags accumulate.
BatteryState QueryBatteries(const std::string& sysRoot);

} // namespace QXC

#pragma once
// Readers of machine state that the collector takes beside the management classes: the
// operating system's version, the monitors on the desktop and the system-wide battery state.

#include <cstdint>
#include <string>
#include <vector>

#include "wmi/sources.h"

namespace wmi {

struct OsVersion {
    // os-release's PRETTY_NAME, else its NAME; empty when the file is missing.
    std::string prettyName;
    // The kernel release, as uname -r.
    std::string kernelRelease;
    std::string machine;
};
OsVersion readOsVersion(const Sources& sources);

// The monitors of the desktop: those of the X display named in the sources when it opens (each
// screen's RandR monitors, or the screen itself where it has none), else the connected DRM
// outputs with their preferred modes side by side, in connector order.
// The physical size is the monitor's own where its EDID tells it (RandR, or the EDID that the
// kernel exposes); a monitor of the X server without an EDID behind it takes its share of the
// screen's size as the server reports it. 0 where nothing tells.
struct Monitor {
    std::string connector;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t widthMm = 0;
    int32_t heightMm = 0;
};
std::vector<Monitor> enumerateMonitors(const Sources& sources);

// Summed over all batteries, in milliwatt-hours; both 0 without batteries.
struct BatteryState {
    bool acOnLine = false;
    uint32_t remainingCapacity = 0;
    uint32_t maxCapacity = 0;
};
BatteryState readBatteryState(const Sources& sources);

} // namespace wmi

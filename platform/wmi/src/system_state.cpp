/*
 * Builds three snapshots of the machine: the system version, the monitor layout and the battery
 * state. Each reader works from the Sources it is given and keeps nothing between calls, so a test
 * can point it at a folder tree instead of the real root. Missing files leave empty or zero values
 * rather than making a reader fail.
 */
#include "wmi/system_state.h"

#include <cstdlib>
#include <fstream>

#include "linux_devices.h"
#include "sysfs.h"
#include "x11_monitors.h"

namespace wmi {

namespace {

// The value of one os-release line "KEY=value" or KEY="value".
std::string osReleaseValue(const std::string& line, const std::string& key)
{
    // Anchored at position 0, so the key NAME does not match inside a PRETTY_NAME line.
    if (line.rfind(key + "=", 0) != 0)
        return {};
    std::string value = line.substr(key.size() + 1);
    // The size test keeps a lone quote character from counting as both the opening and the closing
    // quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

} // namespace

OsVersion readOsVersion(const Sources& sources)
{
    OsVersion version;
    version.machine = sources.machine;
    version.kernelRelease = sysfs::readTextOr(sources.root / "proc/sys/kernel/osrelease", "");
    std::ifstream in(sources.root / "etc/os-release");
    if (!in)
        in.open(sources.root / "usr/lib/os-release");
    std::string line, name;
    while (std::getline(in, line)) {
        if (auto v = osReleaseValue(line, "PRETTY_NAME"); !v.empty())
            version.prettyName = v;
        if (auto v = osReleaseValue(line, "NAME"); !v.empty())
            name = v;
    }
    if (version.prettyName.empty())
        version.prettyName = name;
    return version;
}

std::vector<Monitor> enumerateMonitors(const Sources& sources)
{
    if (!sources.xDisplay.empty()) {
        // A display that opens decides the layout; the connectors are read only when no display is
        // named or it cannot be opened.
        if (auto desktop = x11::desktopMonitors(sources.xDisplay))
            return *desktop;
    }
    std::vector<Monitor> monitors;
    int32_t left = 0;
    for (const auto& connector : linux_devices::connectedConnectors(sources)) {
        Monitor m;
        m.connector = connector.name;
        // A connector without modes has no 'x' and stays 0 wide, so the next one starts at the
        // same left edge.
        const auto x = connector.preferredMode.find('x');
        int32_t width = 0, height = 0;
        if (x != std::string::npos) {
            width = std::atoi(connector.preferredMode.substr(0, x).c_str());
            height = std::atoi(connector.preferredMode.substr(x + 1).c_str());
        }
        const auto [widthMm, heightMm] = linux_devices::edidImageSizeMm(connector.edid);
        m.widthMm = widthMm;
        m.heightMm = heightMm;
        // Outputs side by side from the left, as a desktop extended over them.
        m.left = left;
        // Modes 1920x1080 and 2560x1600, in this order, give 0 to 1920 and then 1920 to 4480.
        m.right = left + width;
        m.bottom = height;
        left = m.right;
        monitors.push_back(m);
    }
    return monitors;
}

BatteryState readBatteryState(const Sources& sources)
{
    BatteryState state;
    state.acOnLine = linux_devices::mainsOnline(sources);
    for (const auto& b : linux_devices::batteries(sources)) {
        // Capacities add up over the batteries; an unknown one counts as 0.
        state.remainingCapacity += b.remainingMWh.value_or(0);
        state.maxCapacity += b.fullMWh.value_or(0);
    }
    return state;
}

} // namespace wmi

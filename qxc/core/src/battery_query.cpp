/*
 * Gathers the power supplies that sysfs lists below a given root into one BatteryState. Each
 * supply is a folder of one-line text files, and its type decides whether it can only report
 * external power or is read as a battery. A file that cannot be read leaves the matching field as
 * it was.
 */
#include "battery_query.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

namespace QXC {

namespace {

namespace fs = std::filesystem;

bool ReadLine(const fs::path& file, std::string& line) {
    std::ifstream in(file);
    if (!in || !std::getline(in, line)) {
        return false;
    }
    return true;
}

// A micro-unit capacity file (energy_* in µWh, charge_* in µAh) in milli units.
bool ReadCapacity(const fs::path& dir, const char* energyName, const char* chargeName, std::uint32_t& value) {
    std::string line;
    // The energy file wins; the charge file is tried only when the first cannot be read.
    if (!ReadLine(dir / energyName, line) && !ReadLine(dir / chargeName, line)) {
        return false;
    }
    try {
        const unsigned long long micro = std::stoull(line);
        // Capped one below the maximum so that a huge reading cannot become 4294967295, the mark
        // for unknown; 50000000 micro units give 50000.
        value = static_cast<std::uint32_t>(std::min<unsigned long long>(micro / 1000u, std::numeric_limits<std::uint32_t>::max() - 1u));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

BatteryState QueryBatteries(const std::string& sysRoot) {
    BatteryState state;
    std::error_code ec;
    std::vector<fs::path> supplies;
    for (fs::directory_iterator it(fs::path(sysRoot) / "class" / "power_supply", ec), end; !ec && it != end; it.increment(ec)) {
        supplies.push_back(it->path());
    }
    // Directory order is unspecified; sorting before the cut to 100 fixes which supplies are kept
    // and which battery writes its capacities last.
    std::sort(supplies.begin(), supplies.end());
    if (supplies.size() > 100) {
        supplies.resize(100);
    }
    for (const fs::path& dir : supplies) {
        std::string type;
        if (!ReadLine(dir / "type", type)) {
            continue;
        }
        if (type == "Mains" || type == "USB") {
            std::string online;
            if (ReadLine(dir / "online", online) && online == "1") {
                state.onExternalPower = true;
            }
            continue;
        }
        if (type != "Battery" && type != "UPS") {
            continue;
        }
        ReadCapacity(dir, "energy_full", "charge_full", state.fullChargeCapacity);
        // Batteries of attached devices (mice, pads) do not power the system.
        std::string scope;
        if (ReadLine(dir / "scope", scope) && scope == "Device") {
            continue;
        }
        // An uninterruptible supply powers the system only for a short time.
        if (type == "Battery") {
            state.hasSystemBattery = true;
        }
        ReadCapacity(dir, "energy_now", "charge_now", state.remainingCapacity);
        std::string status;
        // The battery's own status reveals a charger even when no mains or USB entry reports
        // itself online.
        if (ReadLine(dir / "status", status) && (status == "Charging" || status == "Full" || status == "Not charging")) {
            state.onExternalPower = true;
        }
    }
    return state;
}

} // namespace QXC

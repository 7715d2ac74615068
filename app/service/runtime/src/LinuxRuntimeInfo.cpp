/*
 * Answers battery and processor questions by reading small sysfs text files afresh on each call.
 * The battery calls first look for the battery's folder and then read its status or counters. Read
 * failures turn into empty text or 0 rather than exceptions, so a missing file yields a neutral
 * answer.
 */
#include "runtime/LinuxRuntimeInfo.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace tfw {
namespace {

namespace fs = std::filesystem;

// The file's first line without trailing white space; empty when unreadable.
std::string readLine(const fs::path& path) {
    // If the open fails, getline leaves the line empty, so no separate check is needed.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// The file's number; 0 when unreadable or not a number.
double readNumber(const fs::path& path) {
    try {
        // Empty text makes stod throw, which is how a missing file becomes 0.
        return std::stod(readLine(path));
    } catch (const std::exception&) {
        return 0.0;
    }
}

} // namespace

LinuxRuntimeInfo::LinuxRuntimeInfo(std::string powerSupplyRoot, std::string cpuRoot)
    : powerSupplyRoot_(std::move(powerSupplyRoot)), cpuRoot_(std::move(cpuRoot)) {}

int LinuxRuntimeInfo::cpuCount() {
    // sysconf answers -1 on failure; the lower bound of 1 keeps index 0 valid.
    return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

double LinuxRuntimeInfo::cpuFrequency(int index, const char* file) {
    if (index < 0 || index >= cpuCount()) throw std::out_of_range("invalid vector subscript");
    const fs::path path = fs::path(cpuRoot_) / ("cpu" + std::to_string(index)) / "cpufreq" / file;
    // A reading of 3600000 becomes 3600 MHz, and a missing file becomes 0.
    return readNumber(path) / 1000.0;  // kHz
}

double LinuxRuntimeInfo::cpuMaxFrequency(int index) { return cpuFrequency(index, "cpuinfo_max_freq"); }

double LinuxRuntimeInfo::cpuCurrentFrequency(int index) { return cpuFrequency(index, "scaling_cur_freq"); }

std::string LinuxRuntimeInfo::batteryFolder() const {
    std::error_code error;
    std::vector<fs::path> supplies;
    // The error_code forms keep a missing or unreadable root from throwing; the list is then just
    // empty.
    for (fs::directory_iterator it(powerSupplyRoot_, error), end; !error && it != end; it.increment(error))
        supplies.push_back(it->path());
    // Directory order is unspecified, so sorting makes the choice repeatable: BAT0 comes before
    // BAT1.
    std::sort(supplies.begin(), supplies.end());
    for (const fs::path& supply : supplies)
        if (readLine(supply / "type") == "Battery") return supply.string();
    return {};
}

BatteryState LinuxRuntimeInfo::isDischarging() {
    const std::string battery = batteryFolder();
    if (battery.empty()) return BATTERY_CHARGING;
    const std::string status = readLine(fs::path(battery) / "status");
    if (status == "Charging") return BATTERY_CHARGING;
    if (status == "Discharging") return BATTERY_DISCHARGING;
    if (status == "Not charging") return BATTERY_NOT_CHARGING;
    if (status == "Full") return BATTERY_FULL;
    // A missing or empty status file ends here too.
    return BATTERY_UNKNOWN;
}

double LinuxRuntimeInfo::batteryLevel() {
    const std::string battery = batteryFolder();
    if (battery.empty()) return 0.0;
    const fs::path folder(battery);
    // Energy or charge counters are finer than the whole-percent capacity file.
    for (const char* kind : {"energy", "charge"}) {
        const double full = readNumber(folder / (std::string(kind) + "_full"));
        // The test for a positive full value skips absent counters and prevents a division by
        // zero. Both numbers come from the same kind because the units differ: 5000000 of 9000000
        // gives 55.5556.
        if (full > 0.0) return readNumber(folder / (std::string(kind) + "_now")) * 100.0 / full;
    }
    return readNumber(folder / "capacity");
}

} // namespace tfw

/*
 * Reads temperatures and processor clocks from text files below a given root. For temperatures,
 * NumberedEntries lists the candidates in numeric order, ReadNumber parses them, and the first
 * positive reading wins. Missing or unreadable files are passed over, so callers see a failure
 * only as -1 or 0.
 */
#include "sensor_query.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

namespace QXC {

namespace {

namespace fs = std::filesystem;

// The whole first line of the file as a decimal integer.
bool ReadNumber(const fs::path& file, long long& value) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line) || line.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoll(line.c_str(), &end, 10);
    // Needs at least one digit, and the number must end at a space or the end of the line: 45000
    // passes, 45000x fails. value is overwritten even when this returns false.
    return end != line.c_str() && (*end == '\0' || *end == ' ' || *end == '\n');
}

// Entries of `dir` named `prefix` followed by a number, in the order of that number.
std::vector<fs::path> NumberedEntries(const fs::path& dir, const std::string& prefix, const std::string& suffix) {
    std::vector<std::pair<long, fs::path>> found;
    std::error_code ec;
    // The error_code forms report a missing folder through ec instead of throwing, which yields an
    // empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The strict size test leaves room for at least one digit, so a name with nothing between
        // prefix and suffix is skipped.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), it->path());
    }
    // Directory order is unspecified; sorting by number puts zone 2 before zone 10, unlike sorting
    // by name.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& entry : found) {
        paths.push_back(std::move(entry.second));
    }
    return paths;
}

// A reading of 45000 becomes 45.0; celsius is written only on success.
bool PositiveMillidegrees(const fs::path& file, float& celsius) {
    long long milli = 0;
    if (!ReadNumber(file, milli) || milli <= 0) {
        return false;
    }
    celsius = static_cast<float>(milli) / 1000.0f;
    return true;
}

} // namespace

float QueryTemperature(const std::string& sysRoot) {
    float celsius = -1.0f;
    for (const fs::path& zone : NumberedEntries(fs::path(sysRoot) / "class" / "thermal", "thermal_zone", "")) {
        if (PositiveMillidegrees(zone / "temp", celsius)) {
            return celsius;
        }
    }
    for (const fs::path& monitor : NumberedEntries(fs::path(sysRoot) / "class" / "hwmon", "hwmon", "")) {
        for (const fs::path& sensor : NumberedEntries(monitor, "temp", "_input")) {
            if (PositiveMillidegrees(sensor, celsius)) {
                return celsius;
            }
        }
    }
    return -1.0f;
}

int QueryCpuFrequencyMHz(const std::string& sysRoot, int core) {
    if (core < 0) {
        return 0;
    }
    const fs::path file = fs::path(sysRoot) / "devices" / "system" / "cpu" / ("cpu" + std::to_string(core)) /
                          "cpufreq" / "scaling_cur_freq";
    long long kHz = 0;
    if (!ReadNumber(file, kHz) || kHz <= 0) {
        return 0;
    }
    // Clamps while still long long, so the cast to int cannot overflow; 2400000 kHz gives 2400.
    return static_cast<int>(std::min<long long>(kHz / 1000, std::numeric_limits<int>::max()));
}

} // namespace QXC

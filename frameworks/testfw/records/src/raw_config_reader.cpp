/*
 * Reads typed settings by key from a descriptor's raw configuration, narrowing its doubles to
 * int32_t or float. Optional reads take a fallback; required ones let the descriptor's
 * std::runtime_error pass through.
 */
#include "testfw/raw_config_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "testfw/descriptor.h"

namespace tfw {

namespace {

int32_t ToInt32(double number) {
    if (std::isnan(number)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    // Clamping comes before the cast because converting an out-of-range double to int32_t is
    // undefined: 3e9 gives 2147483647 and -2.7 gives -2. NaN has to be caught earlier, as it
    // compares false with both bounds.
    return static_cast<int32_t>(std::clamp(std::trunc(number), lowest, highest));
}

float ToFloat(double number) {
    constexpr double highest = std::numeric_limits<float>::max();
    // Values beyond float's range stop at its largest finite value, so 1e300 does not reach the
    // cast.
    return static_cast<float>(std::clamp(number, -highest, highest));
}

} // namespace

int32_t RawConfigReader::Int(const std::string& key, int32_t fallback) const {
    // The fallback travels as a double, which holds every int32_t exactly, so it comes back
    // unchanged.
    return ToInt32(descriptor_.getNumber(key, fallback));
}

int32_t RawConfigReader::RequiredInt(const std::string& key) const {
    return ToInt32(descriptor_.requireNumber(key));
}

float RawConfigReader::Float(const std::string& key, float fallback) const {
    return ToFloat(descriptor_.getNumber(key, fallback));
}

bool RawConfigReader::Bool(const std::string& key, bool fallback) const {
    return descriptor_.getBool(key, fallback);
}

std::string RawConfigReader::Text(const std::string& key, const std::string& fallback) const {
    return descriptor_.getString(key, fallback);
}

std::string RawConfigReader::RequiredText(const std::string& key) const {
    return descriptor_.requireString(key);
}

} // namespace tfw

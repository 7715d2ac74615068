#include "records/CursorValue.h"

#include <cmath>
#include <limits>
#include <utility>

#include "hexrt/format.h"

namespace {

// Truncation toward zero; NaN gives 0 and values beyond the 64-bit range saturate, where a plain
// conversion would be undefined.
std::int64_t truncateToLong(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    // 2^63 is one more than the largest 64-bit integer, so the limit itself must saturate here.
    // -2^63 does fit, which is why the check below is strict.
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

} // namespace

CursorValue CursorValue::fromInteger(std::int64_t value) {
    CursorValue result;
    result.type = TYPE_INTEGER;
    result.integer = value;
    return result;
}

CursorValue CursorValue::fromReal(double value) {
    CursorValue result;
    result.type = TYPE_REAL;
    result.real = value;
    return result;
}

CursorValue CursorValue::fromText(std::string value) {
    CursorValue result;
    result.type = TYPE_TEXT;
    result.text = std::move(value);
    return result;
}

CursorValue CursorValue::fromBlob(std::string bytes) {
    CursorValue result;
    result.type = TYPE_BLOB;
    result.text = std::move(bytes);
    return result;
}

bool CursorValue::toBool() const {
    switch (type) {
    case TYPE_INTEGER:
        return integer != 0;
    case TYPE_REAL:
        // NaN equals nothing, so it comes out true; -0.0 equals 0.0 and comes out false.
        return !(real == 0.0);
    case TYPE_TEXT:
    case TYPE_BLOB:
        return !text.empty() && text != "no";
    default:
        return false;
    }
}

std::int64_t CursorValue::toLong() const {
    switch (type) {
    case TYPE_INTEGER:
        return integer;
    case TYPE_REAL:
        return truncateToLong(real);
    default:
        return 0;
    }
}

double CursorValue::toDouble() const {
    switch (type) {
    case TYPE_INTEGER:
        // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
        return static_cast<double>(integer);
    case TYPE_REAL:
        return real;
    default:
        return 0.0;
    }
}

std::string CursorValue::toText() const {
    switch (type) {
    case TYPE_INTEGER:
        return std::to_string(integer);
    case TYPE_REAL:
        return hexrt::formatNumberMetric(real, 4);
    case TYPE_TEXT:
    case TYPE_BLOB:
        // For a blob this returns the raw bytes, zero bytes included, so callers must use the
        // string's length.
        return text;
    default:
        return std::string();
    }
}

#pragma once
// Rows of a chart cursor for tests and benchmarks: the domain row first, then one row per series,
// each "data" cell a blob of little-endian 8-byte doubles.

#include <QtEndian>

#include <cstring>
#include <string>
#include <vector>

#include "ui/testing/FixtureCursor.h"

namespace ui_testing {

using ChartRow = FixtureRow<ChartColumns>;

inline std::string littleEndianDoubles(const std::vector<double>& values) {
    std::string out(values.size() * sizeof(double), '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        quint64 bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        qToLittleEndian(bits, out.data() + i * sizeof bits);
    }
    return out;
}

inline ChartRow chartDomainRow(const std::string& data, const std::string& metric = "Time (s)") {
    return ChartRow{{integer(0), text("domain"), bytes(data), text(metric), text("s")}};
}

inline ChartRow chartSeriesRow(const std::string& title, CursorValue data,
                               const std::string& metric = "Frame time (ms)") {
    return ChartRow{{integer(1), text(title), std::move(data), text(metric), text("ms")}};
}

} // namespace ui_testing

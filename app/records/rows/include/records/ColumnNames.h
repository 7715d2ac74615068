#pragma once
// The column names of a row type, kept in a fixed table per type.

#include <cstddef>
#include <cstdint>

// The name of `column` in a fixed table, or the empty text outside it.
template <std::size_t N>
const char* columnNameIn(const char* const (&names)[N], std::int32_t column) {
    return column >= 0 && static_cast<std::size_t>(column) < N ? names[column] : "";
}

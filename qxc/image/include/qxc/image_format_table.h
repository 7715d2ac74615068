#pragma once
// The named pixel formats with their block sizes, searched from the first row to the end row.

#include <cstdint>

namespace QXC {

struct ImageFormatInfo {
    std::int32_t format;
    std::int32_t blockWidth;
    std::int32_t blockHeight;
    // Two integers of the record layout that no operation reads.
    std::int32_t reserved0;
    std::int32_t reserved1;
    const char* name;
};

// Rows for 5, 6, 7, 8, 9, 10, 16, 17, 19, 20, 21, 22 to 35, then the end row (format 0).
inline constexpr int kImageFormatTableSize = 26;
extern const ImageFormatInfo kImageFormatTable[kImageFormatTableSize];

// The row of the format, or null when the search reaches the end row.
const ImageFormatInfo* FindImageFormatInfo(std::int32_t format);

} // namespace QXC

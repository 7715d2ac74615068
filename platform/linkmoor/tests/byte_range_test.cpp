/*
 * Checks how a range header and a body size turn into one of three answers: send the whole body,
 * send one part, or report that the range cannot be met. A table holds the cases and a single test
 * runs through them.
 */
#include <gtest/gtest.h>

#include "byte_range.h"

namespace {

using community::ByteRangeRequest;
using community::parseByteRange;
using Kind = ByteRangeRequest::Kind;

// `first` and `last` are both inclusive and count only for Kind::Partial; the other kinds carry
// zeros as fillers.
struct Case {
    const char* name;
    const char* header;
    std::int64_t size;
    Kind kind;
    std::int64_t first;
    std::int64_t last;
};

// An open range ends at size - 1, so 1500 bytes give 1499. A suffix of 30 from 100 bytes starts at
// 100 - 30 = 70, and one of 300 starts at 0. A well-formed range that covers no byte is
// Unsatisfiable, while a header that is malformed, reversed or lists several ranges falls back to
// Whole.
const Case kCases[] = {
    {"no header sends the whole body", "", 100, Kind::Whole, 0, 0},
    {"closed range", "bytes=10-19", 100, Kind::Partial, 10, 19},
    {"open range runs to the end", "bytes=1000-", 1500, Kind::Partial, 1000, 1499},
    {"last byte beyond the end is cut", "bytes=90-500", 100, Kind::Partial, 90, 99},
    {"suffix range", "bytes=-30", 100, Kind::Partial, 70, 99},
    {"suffix longer than the body", "bytes=-300", 100, Kind::Partial, 0, 99},
    {"first byte at the end", "bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
    {"first byte past the end", "bytes=150-160", 100, Kind::Unsatisfiable, 0, 0},
    {"any range of an empty body", "bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
    {"zero suffix", "bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
    {"blanks around the numbers", " bytes= 5 - 6 ", 100, Kind::Partial, 5, 6},
    {"reversed range is ignored", "bytes=20-10", 100, Kind::Whole, 0, 0},
    {"several ranges are served whole", "bytes=0-1,5-6", 100, Kind::Whole, 0, 0},
    {"other unit is ignored", "items=0-1", 100, Kind::Whole, 0, 0},
    {"signs are not numbers", "bytes=+5-6", 100, Kind::Whole, 0, 0},
    {"overflowing number is ignored", "bytes=99999999999999999999-", 100, Kind::Whole, 0, 0},
    {"no dash", "bytes=5", 100, Kind::Whole, 0, 0},
};

TEST(ByteRange, ParsesTheOneRangeOfAHeader) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ByteRangeRequest range = parseByteRange(c.header, c.size);
        EXPECT_EQ(range.kind, c.kind);
        if (c.kind == Kind::Partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
        }
    }
}

} // namespace

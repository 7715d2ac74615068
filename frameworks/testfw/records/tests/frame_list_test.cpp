/*
 * Checks through one table that ParseFrameList turns text such as "100-103,50" into ascending
 * frame numbers, with both range ends included and duplicates kept.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "testfw/frame_list.h"

namespace {

TEST(ParseFrameList, Cases) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<int32_t> expected;
    };
    // A missing number reads as 0, so "8-" is the range 8 to 0 and adds nothing, while "abc" is
    // the single frame 0. The range that ends at 2147483647 must stop without stepping past it,
    // since that step would overflow int32_t.
    const Case kCases[] = {
        {"ranges and numbers sort ascending", "100-103,50", {50, 100, 101, 102, 103}},
        {"a range then a number", "1-3,7", {1, 2, 3, 7}},
        {"a number then a range", "10,2-4", {2, 3, 4, 10}},
        {"duplicates stay", "7,7", {7, 7}},
        {"a range of one", "2-2", {2}},
        {"an end below the start adds nothing", "5-3", {}},
        {"no end number reads 0", "8-", {}},
        {"leading comma skipped", ",5", {5}},
        {"empty pieces skipped", "5,,6,", {5, 6}},
        {"only commas", ",,", {}},
        {"empty text", "", {}},
        {"blanks before numbers", " 12, 3-4 ", {3, 4, 12}},
        {"a piece without digits reads 0", "abc", {0}},
        {"reading stops at the first non-digit", " 12,3x", {3, 12}},
        {"a range between non-digits", "7x-9y", {7, 8, 9}},
        {"the largest frame ends a range without overflow", "2147483646-2147483647", {INT_MAX - 1, INT_MAX}},
        {"a number past the 32-bit range saturates", "99999999999", {INT_MAX}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(tfw::ParseFrameList(c.text), c.expected) << c.name << ": \"" << c.text << '"';
    }
}

} // namespace

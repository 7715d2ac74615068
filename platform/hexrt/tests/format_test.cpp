/*
 * Checks printf-style formatting with typed arguments, plus short number output and text-to-double
 * reading. Format cases compare the whole output, with arguments passed either to run() or one at
 * a time through the % operator. The two number tests walk a table and print the input of a case
 * that fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hexrt/format.h"

using hexrt::FormatStrHelper;

TEST(Format, ArgumentsReplaceConversionsInOrder) {
    EXPECT_EQ((FormatStrHelper("%s of %s") % 3 % "tests").run(), "3 of tests");
    EXPECT_EQ(FormatStrHelper::run("flag %s, %s", true, false), "flag 1, 0");
    EXPECT_EQ(FormatStrHelper::run("%s|%s|%s", std::string("a"), -7, 2.5), "a|-7|2.5");
    EXPECT_EQ(FormatStrHelper::run("%d items, %.2f ms", 4, 1.23456), "4 items, 1.23 ms");
    EXPECT_EQ(FormatStrHelper::run("%5d|%-3s|%x", 42, "ab", 255), "   42|ab |ff");
    // -1 moved up 40 bits is -2^40, or -1099511627776, which needs more than 32 bits, so narrowing
    // the argument to int would show here.
    EXPECT_EQ(FormatStrHelper::run("%lld %u", static_cast<std::int64_t>(-1) << 40, 7u), "-1099511627776 7");
    // The conversion letter decides the form, not the argument's type: 3.9 loses its fraction
    // under %d, 2 gains six decimals under %f, and text passes through %d unchanged.
    EXPECT_EQ(FormatStrHelper::run("%d", 3.9), "3");
    EXPECT_EQ(FormatStrHelper::run("%f", 2), "2.000000");
    EXPECT_EQ(FormatStrHelper::run("%d", "text"), "text");
    EXPECT_EQ((hexrt::format("%s-%s") % "x" % 1).str(), "x-1");
}

TEST(Format, PercentSignsAndMissingArguments) {
    EXPECT_EQ(FormatStrHelper::run("100%% of %s", "it"), "100% of it");
    EXPECT_EQ(FormatStrHelper::run("%s and %s", "one"), "one and %s");
    EXPECT_EQ(FormatStrHelper::run("%s", "a", "b"), "a");
    EXPECT_EQ(FormatStrHelper::run("trailing %", 1), "trailing %");
    EXPECT_EQ(FormatStrHelper::run("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(Format, NumberMetric) {
    struct Case {
        double value;
        int digits;
        const char* expected;
    };
    const Case cases[] = {
        {3.14159, 4, "3.1416"}, {5, 4, "5"},       {0.1, 4, "0.1"},      {-2.50001, 4, "-2.5"},
        {1234567.0, 4, "1234567"}, {-0.00001, 4, "0"}, {2.6, 0, "3"},    {1e-5, 6, "0.00001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexrt::formatNumberMetric(c.value, c.digits), c.expected) << c.value;
    }
}

TEST(Format, Atof) {
    struct Case {
        const char* text;
        double expected;
        bool ok;
    };
    const Case cases[] = {
        {"1.5", 1.5, true},   {"  -2e3", -2000, true}, {"+4", 4, true}, {"7px", 7, true},
        {"", 0, false},       {"abc", 0, false},       {"-", 0, false}, {".5", 0.5, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so the check passes only if atof writes it.
        bool ok = !c.ok;
        EXPECT_EQ(hexrt::atof(c.text, &ok), c.expected) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    EXPECT_EQ(hexrt::atof(nullptr), 0.0);
}

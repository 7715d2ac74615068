/*
 * Pins down how a cell of each type reads as a boolean, an integer, a floating-point number and a
 * text. Cells are built through the factories, so these are exercised too. The larger tests loop
 * over tables and add the case's name or input value to a failure message, which identifies the
 * failing row.
 */
#include "records/CursorValue.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Only the empty text and exactly "no" are false: case matters and the whole text must match. The
// one-byte blob is built with an explicit length, because a bare "\0" literal would end at its
// zero byte and give an empty string.
TEST(CursorValue, BoolFollowsTheTypeRules) {
    struct Case { const char* name; CursorValue value; bool expected; };
    const Case cases[] = {
        {"integer 0", CursorValue::fromInteger(0), false},
        {"integer -1", CursorValue::fromInteger(-1), true},
        {"real 0", CursorValue::fromReal(0.0), false},
        {"real -0", CursorValue::fromReal(-0.0), false},
        {"real NaN", CursorValue::fromReal(std::nan("")), true},
        {"text no", CursorValue::fromText("no"), false},
        {"text No", CursorValue::fromText("No"), true},
        {"text 0", CursorValue::fromText("0"), true},
        {"text false", CursorValue::fromText("false"), true},
        {"text empty", CursorValue::fromText(""), false},
        {"text no!", CursorValue::fromText("no!"), true},
        {"blob no", CursorValue::fromBlob("no"), false},
        {"blob bytes", CursorValue::fromBlob(std::string("\0", 1)), true},
        {"null", CursorValue::null(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toBool(), c.expected) << c.name;
    }
}

TEST(CursorValue, IntegersKeepTheirLowBits) {
    CursorValue big = CursorValue::fromInteger(70000);
    // 70000 - 65536 = 4464 is what remains in 16 bits; the negative case below mirrors it.
    EXPECT_EQ(big.toShort(), 4464);
    EXPECT_EQ(big.toInt(), 70000);
    // This is 2^32 + 5, so the low 32 bits hold 5.
    CursorValue huge = CursorValue::fromInteger(0x100000005LL);
    EXPECT_EQ(huge.toInt(), 5);
    EXPECT_EQ(huge.toLong(), 0x100000005LL);
    EXPECT_EQ(CursorValue::fromInteger(-70000).toShort(), -4464);
}

// The fraction goes first, then the high bits: 4294967301.5 becomes 4294967301, which is 2^32 + 5,
// and reads as 5 in both narrower types. Converting the double straight to 32 bits would be
// undefined.
TEST(CursorValue, RealsTruncateTowardZero) {
    struct Case { double real; std::int64_t asLong; std::int32_t asInt; std::int16_t asShort; };
    const Case cases[] = {
        {-3.9, -3, -3, -3},
        {3.9, 3, 3, 3},
        {70000.7, 70000, 70000, 4464},
        {4294967301.5, 4294967301LL, 5, 5},
    };
    for (const Case& c : cases) {
        CursorValue value = CursorValue::fromReal(c.real);
        EXPECT_EQ(value.toLong(), c.asLong) << c.real;
        EXPECT_EQ(value.toInt(), c.asInt) << c.real;
        EXPECT_EQ(value.toShort(), c.asShort) << c.real;
    }
}

TEST(CursorValue, RealsOutsideTheIntegerRangeConvertWithoutUndefinedBehaviour) {
    EXPECT_EQ(CursorValue::fromReal(std::nan("")).toLong(), 0);
    EXPECT_EQ(CursorValue::fromReal(1e300).toLong(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(CursorValue::fromReal(-1e300).toLong(), std::numeric_limits<std::int64_t>::min());
    // Negative infinity saturates to -2^63, whose low 32 bits are all zero, so the narrower read
    // gives 0 and not the smallest 32-bit integer.
    EXPECT_EQ(CursorValue::fromReal(-std::numeric_limits<double>::infinity()).toInt(), 0);
}

TEST(CursorValue, FloatingReadsAndOtherTypesGiveZero) {
    EXPECT_DOUBLE_EQ(CursorValue::fromInteger(-7).toDouble(), -7.0);
    EXPECT_FLOAT_EQ(CursorValue::fromReal(0.1).toFloat(), 0.1f);
    EXPECT_TRUE(std::isnan(CursorValue::fromReal(std::nan("")).toDouble()));
    // Texts and blobs are not parsed, so even "12" reads as 0.
    for (const CursorValue& other : {CursorValue::null(), CursorValue::fromText("12"), CursorValue::fromBlob("12")}) {
        EXPECT_EQ(other.toLong(), 0);
        EXPECT_EQ(other.toShort(), 0);
        EXPECT_EQ(other.toDouble(), 0.0);
        EXPECT_EQ(other.toFloat(), 0.0f);
    }
}

// Reals are rounded to four decimals without padding, so 3.14159 gives "3.1416" and 5.0 gives "5".
// The blob and its expected text both carry the length 3, so the comparison includes the zero byte
// and the "b" after it.
TEST(CursorValue, TextForm) {
    struct Case { const char* name; CursorValue value; std::string expected; };
    const Case cases[] = {
        {"negative integer", CursorValue::fromInteger(-1234567), "-1234567"},
        {"large integer", CursorValue::fromInteger(12345678901LL), "12345678901"},
        {"real with four decimals", CursorValue::fromReal(3.14159), "3.1416"},
        {"integral real", CursorValue::fromReal(5.0), "5"},
        {"text", CursorValue::fromText("abc"), "abc"},
        {"blob bytes", CursorValue::fromBlob(std::string("a\0b", 3)), std::string("a\0b", 3)},
        {"null", CursorValue::null(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.toText(), c.expected) << c.name;
    }
}

} // namespace

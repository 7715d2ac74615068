/*
 * Checks that RawConfigReader narrows the JSON numbers of a descriptor's raw_config to int32_t and
 * float within their limits, and that a missing or mismatched value gives the fallback or, for
 * required reads, an exception.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <stdexcept>
#include <string>

#include "testfw/descriptor.h"
#include "testfw/raw_config_reader.h"

namespace {

// Fills raw_config directly, so a case does not have to supply the required members of a
// description.
tfw::Descriptor Describe(const std::string& rawConfig) {
    tfw::Descriptor descriptor;
    hexrt::Result result;
    EXPECT_TRUE(descriptor.raw_config.fromString(rawConfig, result)) << rawConfig;
    return descriptor;
}

TEST(RawConfigReader, IntegersTruncateTowardZeroAndSaturate) {
    struct Case {
        const char* json;
        int32_t expected;
    };
    // 2147483647.5 merely loses its fraction, while 1e20 has to be clamped, because a plain cast
    // of an out-of-range value is undefined.
    const Case kCases[] = {
        {"30000.9", 30000}, {"-1.7", -1},       {"0", 0},
        {"1e20", INT_MAX},  {"-1e20", INT_MIN}, {"2147483647.5", INT_MAX},
    };
    for (const Case& c : kCases) {
        const tfw::Descriptor d = Describe(std::string(R"({"n": )") + c.json + "}");
        const tfw::RawConfigReader read(d);
        // The fallback 5 is not an expected value in the table, so a read that fell back would be
        // noticed.
        EXPECT_EQ(read.Int("n", 5), c.expected) << c.json;
        EXPECT_EQ(read.RequiredInt("n"), c.expected) << c.json;
    }
}

TEST(RawConfigReader, FloatsRoundToSinglePrecisionAndSaturate) {
    // 0.1 must round to the nearest float, and 1e300 must stop at FLT_MAX instead of becoming
    // infinite.
    const tfw::Descriptor d = Describe(R"({"a": 30, "b": 0.1, "c": 1e300, "d": -1e300})");
    const tfw::RawConfigReader read(d);
    EXPECT_EQ(read.Float("a", -1.0f), 30.0f);
    EXPECT_EQ(read.Float("b", -1.0f), 0.1f);
    EXPECT_EQ(read.Float("c", -1.0f), FLT_MAX);
    EXPECT_EQ(read.Float("d", -1.0f), -FLT_MAX);
}

// The JSON kinds themselves are the descriptor's getters' (tested with them): each read keeps to
// its kind and its fallback, and a required read names its key.
TEST(RawConfigReader, ReadsKeepToTheirKindAndRequiredOnesThrow) {
    const tfw::Descriptor d = Describe(R"({"number": 24, "text": "DXT1", "flag": true})");
    const tfw::RawConfigReader read(d);
    EXPECT_EQ(read.Int("text", -7), -7);
    EXPECT_EQ(read.Float("flag", -1.5f), -1.5f);
    EXPECT_TRUE(read.Bool("flag", false));
    EXPECT_TRUE(read.Bool("number", true));
    EXPECT_EQ(read.Text("text"), "DXT1");
    // Without a fallback argument the result is an empty string.
    EXPECT_EQ(read.Text("number"), "");
    EXPECT_EQ(read.Text("absent", "kept"), "kept");
    EXPECT_EQ(read.RequiredInt("number"), 24);
    EXPECT_EQ(read.RequiredText("text"), "DXT1");
    const auto error = [](auto reading) {
        try {
            reading();
        } catch (const std::runtime_error& failure) {
            return std::string(failure.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(error([&] { read.RequiredInt("text"); }), "'text' not set or invalid type");
    // A missing key gives the same message as a value of the wrong kind.
    EXPECT_EQ(error([&] { read.RequiredInt("absent"); }), "'absent' not set or invalid type");
    EXPECT_EQ(error([&] { read.RequiredText("number"); }), "'number' not set or invalid type");
}

} // namespace

/*
 * Runs the OpenGL collector against a real display and checks the record it fills, then checks the
 * static tables behind it without needing a context. The collector tests share a fixture that
 * skips them when there is no X display. Their expected strings and counts describe Mesa's
 * llvmpipe software renderer with a 4.5 compatibility profile, so another driver will fail them.
 * The table tests cover the order of the version rows and the translation of numeric codes into
 * names.
 */
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "enum_name.h"
#include "gl_api.h"
#include "gl_info_collector.h"
#include "log_capture.h"
#include "systeminfo/api_collectors.h"

namespace sysinf {
namespace {

// The limits are a list of pairs, not a map, so one name can occur more than once; this counts the
// occurrences.
std::size_t countNamed(const GLInfo& gl, const std::string& name) {
    return std::count_if(gl.limits.begin(), gl.limits.end(), [&](const auto& entry) { return entry.first == name; });
}

int64_t firstValue(const GLInfo& gl, const std::string& name) {
    auto it = std::find_if(gl.limits.begin(), gl.limits.end(), [&](const auto& entry) { return entry.first == name; });
    // The -2 for an absent name differs from -1, the value of a limit whose query failed, so the
    // two cases stay distinguishable. With duplicates, the first entry wins.
    return it == gl.limits.end() ? -2 : it->second;
}

class GLInfoCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the tests need no check
        // of their own.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
};

TEST_F(GLInfoCollectorTest, ReadsTheDriversStringsVersionAndExtensions) {
    SystemInfo info;
    collectGLInfo(info);
    ASSERT_TRUE(info.hasGL);
    const GLInfo& gl = info.gl;
    EXPECT_NE(gl.GL_RENDERER.find("llvmpipe"), std::string::npos) << gl.GL_RENDERER;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the rest of the string open.
    EXPECT_EQ(gl.GL_VENDOR.rfind("Mesa", 0), 0u) << gl.GL_VENDOR;
    EXPECT_EQ(gl.GL_VERSION.rfind("4.5 (Compatibility Profile) Mesa", 0), 0u) << gl.GL_VERSION;
    EXPECT_EQ(gl.versionMajor, 4);
    EXPECT_EQ(gl.versionMinor, 5);
    EXPECT_EQ(gl.GL_SHADING_LANGUAGE_VERSION.rfind("4.50", 0), 0u) << gl.GL_SHADING_LANGUAGE_VERSION;
    ASSERT_GT(gl.GL_EXTENSIONS.size(), 100u);
    // The order is checked first because binary_search gives meaningful answers only on a sorted
    // list.
    EXPECT_TRUE(std::is_sorted(gl.GL_EXTENSIONS.begin(), gl.GL_EXTENSIONS.end()));
    EXPECT_TRUE(std::binary_search(gl.GL_EXTENSIONS.begin(), gl.GL_EXTENSIONS.end(), "GL_ARB_compute_shader"));
    EXPECT_TRUE(std::binary_search(gl.GL_EXTENSIONS.begin(), gl.GL_EXTENSIONS.end(), "GL_ARB_gl_spirv"));
}

TEST_F(GLInfoCollectorTest, ReadsEveryLimitOfAFourPointFourContext) {
    // Must exist before the collector runs, or its messages would not be recorded.
    LogCapture log;
    SystemInfo info;
    collectGLInfo(info);
    ASSERT_TRUE(info.hasGL);
    const GLInfo& gl = info.gl;
    // The number counts entries, not distinct names: the four names checked below each take two of
    // the 164.
    ASSERT_EQ(gl.limits.size(), 164u);
    EXPECT_EQ(gl.limits.front().first, "GL_MAX_TEXTURE_SIZE");
    EXPECT_EQ(gl.limits.back().first, "GL_MAX_VERTEX_ATTRIB_STRIDE");
    EXPECT_EQ(firstValue(gl, "GL_MAX_TEXTURE_SIZE"), 16384);
    for (const char* twice : {"GL_MAX_LIST_NESTING", "GL_MAX_TEXTURE_UNITS", "GL_MAX_TEXTURE_COORDS",
                              "GL_MAX_VERTEX_STREAMS"})
        EXPECT_EQ(countNamed(gl, twice), 2u) << twice;
    // A compatibility context answers every limit: no value is the failure value.
    for (const auto& [name, value] : gl.limits)
        EXPECT_NE(value, -1) << name;
    EXPECT_EQ(log.countContaining("generated"), 0u);
    EXPECT_GT(gl.GL_MAX_VIEWPORT_DIMS[0], 0);
    EXPECT_GE(gl.GL_ALIASED_POINT_SIZE_RANGE[1], gl.GL_ALIASED_POINT_SIZE_RANGE[0]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(gl.GL_MAX_COMPUTE_WORK_GROUP_COUNT[i], 0);
        EXPECT_GT(gl.GL_MAX_COMPUTE_WORK_GROUP_SIZE[i], 0);
    }
    EXPECT_TRUE(gl.GL_SHADER_COMPILER);
    EXPECT_EQ(gl.implementationColorReadType, "GL_UNSIGNED_BYTE");
    EXPECT_EQ(gl.implementationColorReadFormat, "GL_RGBA");
    EXPECT_FALSE(gl.GL_COMPRESSED_TEXTURE_FORMATS.empty());
}

TEST_F(GLInfoCollectorTest, ASecondCallLeavesTheRecordAlone) {
    SystemInfo info;
    collectGLInfo(info);
    ASSERT_TRUE(info.hasGL);
    // A copy taken before the second call. Comparing whole records also catches entries appended
    // twice, which a check of single fields could miss.
    const SystemInfo first = info;
    collectGLInfo(info);
    EXPECT_EQ(info, first);
}

TEST(GLInfoTables, TheVersionTableRunsFromOnePointZeroToFourPointFour) {
    EXPECT_EQ(glVersionTable[0].major, 1);
    EXPECT_EQ(glVersionTable[0].minor, 0);
    // A row may have no limit query, so code that walks the table must test the pointer before
    // calling it.
    EXPECT_EQ(glVersionTable[0].queryLimits, nullptr);
    EXPECT_EQ(glVersionTable[5].queryLimits, nullptr);
    EXPECT_EQ(glVersionTable[7].queryLimits, nullptr);
    EXPECT_EQ(glVersionTable[16].major, 4);
    EXPECT_EQ(glVersionTable[16].minor, 4);
    // Joining major and minor into one number makes the order easy to compare, such as 33 before
    // 40. The strict comparison also rules out duplicate rows; it relies on minor staying below
    // 10.
    for (int row = 1; row < 17; ++row)
        EXPECT_LT(glVersionTable[row - 1].major * 10 + glVersionTable[row - 1].minor,
                  glVersionTable[row].major * 10 + glVersionTable[row].minor);
}

TEST(GLInfoTables, NamesTheFirstMatchingRowElseTheDecimalValue) {
    struct Case {
        const EnumName* table;
        int32_t value;
        const char* expected;
    };
    // The cases cover values found in a table and values missing from it. A miss gives signed
    // decimal text: 0x1234 becomes "4660", and -5 keeps its sign. Where a value has several names,
    // the order of the rows decides, so reordering a table can change the output.
    const Case cases[] = {
        {glCompressedFormatNames, 0x83F2, "GL_COMPRESSED_RGBA_S3TC_DXT3_ANGLE"},
        {glCompressedFormatNames, 0x83F3, "GL_COMPRESSED_RGBA_S3TC_DXT5_ANGLE"},
        {glCompressedFormatNames, 0x8DBD, "GL_COMPRESSED_RED_GREEN_RGTC2_EXT"},
        {glCompressedFormatNames, 0x8DBE, "GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT"},
        {glCompressedFormatNames, 0x84E9, "GL_COMPRESSED_ALPHA"},
        {glCompressedFormatNames, 0x83A5, "GL_RGBA4_DXT5_S3TC"},
        {glCompressedFormatNames, 0x1234, "4660"},
        {glBinaryFormatNames, 0x93A6, "GL_PROGRAM_BINARY_ANGLE"},
        {glBinaryFormatNames, -5, "-5"},
        {glReadTypeNames, 0x8368, "GL_UNSIGNED_INT_2_10_10_10_REV"},
        {glReadFormatNames, 0x80E1, "GL_BGRA"},
        {glReadFormatNames, 0, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enumName(c.table, c.value), c.expected) << c.value;
    int rows = 0;
    // The table has no stored length; a row with a null name ends it.
    for (const EnumName* row = glCompressedFormatNames; row->name; ++row)
        ++rows;
    EXPECT_EQ(rows, 157);
}

} // namespace
} // namespace sysinf

/*
 * Checks how an ApiDefinition is read from JSON, written back, filled from a version string and
 * compared with a requirement. Text goes through fromJSONString where the outcome or its message
 * matters, and through parse with fromJSON or the JSON constructor where the exception itself or a
 * repeated read into one object matters. Written output is compared as exact text, so these tests
 * also fix the key order and the spacing of the compact form.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "testfw/api_definition.h"

using tfw::ApiDefinition;

namespace {

hexrt::JsonValue parse(const std::string& text) {
    hexrt::JsonValue value;
    value.fromString(text, hexrt::Result::s_throwingResult);
    return value;
}

// Reads into a fresh definition on each call, so no state passes between cases. If the read
// succeeds by mistake, the failure is recorded and the returned string is empty.
std::string readError(const std::string& text) {
    ApiDefinition definition;
    std::string error;
    EXPECT_FALSE(definition.fromJSONString(text, &error)) << text;
    return error;
}

} // namespace

TEST(ApiDefinition, ReadsAndWritesTypeAndVersion) {
    ApiDefinition definition;
    ASSERT_TRUE(definition.fromJSONString(R"({"type": "GL", "major": 4, "minor": 3})"));
    EXPECT_EQ(definition.type, ApiDefinition::GL);
    EXPECT_EQ(definition.major, 4);
    EXPECT_EQ(definition.minor, 3);
    EXPECT_TRUE(definition.extensions.empty());
    // An empty extension list leaves its key out of the output.
    EXPECT_EQ(definition.toJSONString(false), R"({"type": "GL","major": 4,"minor": 3})");

    ApiDefinition onlyType;
    ASSERT_TRUE(onlyType.fromJSONString(R"({"type": "ES"})"));
    EXPECT_EQ(onlyType.type, ApiDefinition::ES);
    // A version number missing from the JSON reads as -1.
    EXPECT_EQ(onlyType.major, -1);
    EXPECT_EQ(onlyType.minor, -1);
}

TEST(ApiDefinition, ReadFailures) {
    struct Case {
        const char* name;
        const char* input;
        const char* error;
    };
    static const Case kCases[] = {
        {"lower-case type", R"({"type": "gl"})", "Incorrect api type string"},
        {"empty type", R"({"type": ""})", "Incorrect api type string"},
        {"missing type", R"({"major": 4})", "Type of required field is incorrect: 'type'"},
        {"null type", R"({"type": null})", "Type of required field is incorrect: 'type'"},
        {"numeric type", R"({"type": 1})", "Type of required field is incorrect: 'type'"},
        {"not an object", "[1]", "Type of required field is incorrect: 'type'"},
    };
    for (const Case& c : kCases) {
        // One side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(readError(c.input), c.error) << c.name;
    }
    // The constructor has no error argument, so a bad type reaches the caller as an exception.
    EXPECT_THROW(ApiDefinition(parse(R"({"type": "gl"})")), std::runtime_error);
}

TEST(ApiDefinition, ExtensionsAreAppendedOnlyFromNonEmptyArrays) {
    ApiDefinition definition(ApiDefinition::GL, 4, 5, {"GL_first"});
    // Reading appends, so GL_first stays in front. The number 7 is not skipped but takes its place
    // in the list as an empty string.
    definition.fromJSON(parse(R"({"type": "GL", "extensions": ["GL_x", 7]})"));
    EXPECT_EQ(definition.extensions, (std::vector<std::string>{"GL_first", "GL_x", ""}));

    // Neither an empty array nor an object touches the list, which stays at three entries.
    definition.fromJSON(parse(R"({"type": "GL", "extensions": []})"));
    definition.fromJSON(parse(R"({"type": "GL", "extensions": {"a": "b"}})"));
    EXPECT_EQ(definition.extensions.size(), 3u);
    // The constructor set version 4.5, but the reads had no major or minor and put both back to
    // -1. Only the extensions outlive a read.
    EXPECT_EQ(definition.toJSONString(false),
              R"({"type": "GL","major": -1,"minor": -1,"extensions": ["GL_first","GL_x",""]})");
}

TEST(ApiDefinition, EveryTypeTextRoundTrips) {
    const char* texts[] = {"GL", "ES", "DX", "METAL", "CL", "RS", "CUDA", "VULKAN", "DX12", "NOT_DEFINED"};
    // Each kind is a single bit in the order of the texts: GL is 1, ES is 2, DX is 4, and so on up
    // to NOT_DEFINED at 512. Reordering the list breaks the match.
    int32_t bit = 1;
    for (const char* text : texts) {
        EXPECT_EQ(ApiDefinition::typeFromString(text), bit) << text;
        EXPECT_EQ(ApiDefinition::typeToString(static_cast<ApiDefinition::Type>(bit)), text);
        bit <<= 1;
    }
    // 3 is the GL and ES bits together and 0 is no bit at all; neither has a text.
    EXPECT_EQ(ApiDefinition::typeToString(static_cast<ApiDefinition::Type>(3)), "");
    EXPECT_EQ(ApiDefinition::typeToString(static_cast<ApiDefinition::Type>(0)), "");

    // A kind without a text is written as an empty type that cannot be read back.
    ApiDefinition combined(static_cast<ApiDefinition::Type>(3), 1, 0);
    ApiDefinition back;
    EXPECT_FALSE(back.fromJSONString(combined.toJSONString(false)));
}

TEST(ApiDefinition, ParseVersion) {
    struct Case {
        const char* text;
        int32_t major;
        int32_t minor;
    };
    static const Case kCases[] = {
        {"4.6.0 NVIDIA 451.48", 4, 6},
        {"OpenGL ES 3.2", 3, 2},
        {"1.0", 1, 0},
        {"Vulkan 1.2.131", 1, 2},
        {"3", 3, 9},               // minor kept
        {"no digits at all", 7, 9},  // both kept
        {"", 7, 9},
        {"99999999999.5", std::numeric_limits<int32_t>::max(), 9},  // overflow ends the reading
        {"-2.-1", 2, 1},           // signs are not digits
    };
    for (const Case& c : kCases) {
        // 7 and 9 are not parsed from any of the texts, so a number that was not found shows up as
        // one of them. For "3" the major becomes 3 and the minor stays 9.
        ApiDefinition definition(ApiDefinition::GL, 7, 9);
        definition.parseVersion(c.text);
        EXPECT_EQ(definition.major, c.major) << c.text;
        EXPECT_EQ(definition.minor, c.minor) << c.text;
    }
    // Without an earlier version to keep, the defaults of -1 remain.
    ApiDefinition fresh;
    fresh.parseVersion("none");
    EXPECT_EQ(fresh.major, -1);
    EXPECT_EQ(fresh.minor, -1);
}

TEST(ApiDefinition, Satisfies) {
    using Ext = std::vector<std::string>;
    struct Case {
        const char* name;
        ApiDefinition offered;
        ApiDefinition required;
        bool expected;
    };
    const Case kCases[] = {
        {"higher major ignores extensions", {ApiDefinition::GL, 5, 0}, {ApiDefinition::GL, 4, 3, {"GL_x"}}, true},
        {"higher minor ignores extensions", {ApiDefinition::GL, 4, 5}, {ApiDefinition::GL, 4, 3, {"GL_x"}}, true},
        {"same version, extension among two", {ApiDefinition::GL, 4, 3, Ext{"GL_a", "GL_b"}},
         {ApiDefinition::GL, 4, 3, {"GL_b"}}, true},
        {"same version, other extension", {ApiDefinition::GL, 4, 3, Ext{"GL_a"}},
         {ApiDefinition::GL, 4, 3, {"GL_b"}}, false},
        {"same version, no requirement", {ApiDefinition::GL, 4, 3}, {ApiDefinition::GL, 4, 3}, true},
        {"other kind", {ApiDefinition::ES, 3, 1}, {ApiDefinition::GL, 3, 1}, false},
        {"lower minor", {ApiDefinition::GL, 4, 3}, {ApiDefinition::GL, 4, 5}, false},
        {"lower major with higher minor", {ApiDefinition::GL, 3, 9}, {ApiDefinition::GL, 4, 0}, false},
        {"no version is below every version", {ApiDefinition::GL, -1, -1}, {ApiDefinition::GL, 0, 0}, false},
        {"repeated requirement", {ApiDefinition::GL, 4, 3, Ext{"GL_a"}}, {ApiDefinition::GL, 4, 3, {"GL_a", "GL_a"}},
         true},
        {"extension case matters", {ApiDefinition::GL, 4, 3, Ext{"gl_a"}}, {ApiDefinition::GL, 4, 3, {"GL_a"}},
         false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.offered.satisfies(c.required), c.expected) << c.name;
    }
}

TEST(ApiDefinition, CopiesCarryTheDeviceButJsonDoesNot) {
    ApiDefinition definition(ApiDefinition::VULKAN, 1, 3, {"VK_x"});
    EXPECT_EQ(definition.device, "no device");
    EXPECT_EQ(definition.device_index, -1);
    definition.device = "gpu0";
    definition.device_index = 2;

    ApiDefinition copy = definition;
    EXPECT_EQ(copy.device, "gpu0");
    EXPECT_EQ(copy.device_index, 2);
    // Growing the copy's list must leave the original at one entry, which shows that the two do
    // not share storage.
    copy.extensions.push_back("VK_y");
    EXPECT_EQ(definition.extensions.size(), 1u);

    ApiDefinition assigned;
    assigned = definition;
    EXPECT_EQ(assigned.device, "gpu0");
    ApiDefinition moved = std::move(assigned);
    EXPECT_EQ(moved.device_index, 2);
    EXPECT_EQ(moved.extensions, std::vector<std::string>{"VK_x"});

    const std::string text = definition.toJSONString(false);
    EXPECT_EQ(text.find("gpu0"), std::string::npos);
    // The device name and index are not part of the JSON, so a definition read back has their
    // defaults while its version survives.
    ApiDefinition read(parse(text));
    EXPECT_EQ(read.device, "no device");
    EXPECT_EQ(read.device_index, -1);
    EXPECT_EQ(read.major, 1);
    EXPECT_EQ(read.minor, 3);
}

/*
 * Exercises readTestInfo and the id methods of TestInfo on small JSON texts. Most cases start from
 * one complete object and change a single key through testObject, so a failure can be traced to
 * that key. Errors are turned into text by errorOf and compared in full, which makes the wording
 * and the reading order part of what is tested.
 */
#include "testlists/TestInfo.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "hexrt/result.h"

namespace {

hexrt::JsonValue parse(const std::string& text) {
    hexrt::JsonValue value;
    // The throwing result makes a syntax error in a test's own JSON raise here instead of passing
    // on a half-read value.
    value.fromString(text, hexrt::Result::s_throwingResult);
    return value;
}

// A complete test object with one key replaced (or removed when `value` is null).
hexrt::JsonValue testObject(const char* key = nullptr, const char* value = nullptr) {
    hexrt::JsonValue object = parse(R"({
        "test_name": "gl_velmora31", "group_name": "group_high_level", "run_order": 1,
        "variant_postfixes": ["", "_off"],
        "minimum_api": [{"type": "GL", "major": 4, "minor": 3}, {"type": "ES", "major": 3, "minor": 1}],
        "requirements": [],
        "results": [{"result_postfix": "", "unit": "Frames"}]})");
    if (key) {
        if (value) {
            // The replacement is itself parsed as JSON, so a text value must bring its own quotes:
            // "5" is the number 5, and "\"1\"" the text 1.
            object[key] = parse(value);
        } else {
            object.erase(key);
        }
    }
    return object;
}

// Catches only std::runtime_error, the type readTestInfo throws; another exception type would
// leave this function and fail the test.
std::string errorOf(const hexrt::JsonValue& object) {
    try {
        readTestInfo(object);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(ReadTestInfo, ReadsEveryField) {
    const TestInfo info = readTestInfo(testObject());
    EXPECT_EQ(info.testName, "gl_velmora31");
    EXPECT_EQ(info.groupName, "group_high_level");
    EXPECT_EQ(info.testBase, "velmora31");
    EXPECT_EQ(info.apiPrefix, "gl_");
    EXPECT_EQ(info.runOrder, 1);
    EXPECT_EQ(info.variantPostfixes, (std::vector<std::string>{"", "_off"}));
    ASSERT_EQ(info.minimumApi.size(), 2u);
    EXPECT_EQ(info.minimumApi[0].type, tfw::ApiDefinition::GL);
    EXPECT_EQ(info.minimumApi[0].major, 4);
    EXPECT_EQ(info.minimumApi[1].type, tfw::ApiDefinition::ES);
    EXPECT_EQ(info.minimumApi[1].minor, 1);
    // The base object has no "minimum_compute_api", which shows that the key is optional.
    EXPECT_TRUE(info.minimumComputeApi.empty());
    ASSERT_EQ(info.results.size(), 1u);
    EXPECT_EQ(info.results[0].unit, "Frames");
}

// Covers the edges of the split: no underscore leaves the prefix empty, a leading one gives the
// prefix "_", and a trailing one leaves the base empty.
TEST(ReadTestInfo, TestBaseAndApiPrefixSplitAtTheFirstUnderscore) {
    struct Case { const char* name; const char* base; const char* prefix; };
    const Case cases[] = {
        {"smoke", "smoke", ""},
        {"dx12_5_high", "5_high", "dx12_"},
        {"_lead", "lead", "_"},
        {"gl_", "", "gl_"},
    };
    for (const Case& c : cases) {
        const TestInfo info = readTestInfo(testObject("test_name", (std::string("\"") + c.name + "\"").c_str()));
        EXPECT_EQ(info.testBase, c.base) << c.name;
        EXPECT_EQ(info.apiPrefix, c.prefix) << c.name;
    }
}

TEST(ReadTestInfo, RunOrderTruncatesTowardZero) {
    struct Case { const char* json; std::int32_t runOrder; };
    // 2.9 and -2.9 lose their fraction, and 1e12 is held at the 32-bit limit. The lowest value is
    // written as a subtraction because 2147483648 does not fit in an int.
    const Case cases[] = {{"2.9", 2}, {"-0.5", 0}, {"-2.9", -2}, {"3", 3}, {"1e12", 2147483647}, {"-1e12", -2147483647 - 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(readTestInfo(testObject("run_order", c.json)).runOrder, c.runOrder) << c.json;
    }
}

TEST(ReadTestInfo, ListsAsGiven) {
    EXPECT_TRUE(readTestInfo(testObject("variant_postfixes", "[]")).variantPostfixes.empty());
    // A list holding one empty postfix is one variant named like the test itself, whereas the
    // empty list above means no variants at all.
    EXPECT_EQ(readTestInfo(testObject("variant_postfixes", R"([""])")).variantPostfixes, (std::vector<std::string>{""}));
    // Given in descending order, the requirements come back sorted.
    EXPECT_EQ(readTestInfo(testObject("requirements", R"(["runalone", "battery"])")).requirements,
        (std::vector<std::string>{"battery", "runalone"}));
    // Only an array is read, so a bare object, null or a number counts as absent; the empty array
    // is read but has no entries.
    for (const char* ignored : {R"({"type": "CL", "major": 1, "minor": 2})", "[]", "null", "5"}) {
        EXPECT_TRUE(readTestInfo(testObject("minimum_compute_api", ignored)).minimumComputeApi.empty()) << ignored;
    }
    const TestInfo compute = readTestInfo(testObject("minimum_compute_api", R"([{"type": "CL", "major": 1, "minor": 2}])"));
    ASSERT_EQ(compute.minimumComputeApi.size(), 1u);
    EXPECT_EQ(compute.minimumComputeApi[0].type, tfw::ApiDefinition::CL);
    EXPECT_EQ(compute.minimumComputeApi[0].minor, 2);
}

// A missing key and a mistyped one give the same message. For lists, the message ending in []
// means a bad element and the one without it a value that is not an array. Errors raised while an
// interface definition is read pass through unchanged, and type names are case-sensitive, so "gl"
// is refused where "GL" is accepted.
TEST(ReadTestInfo, ErrorTexts) {
    struct Case { const char* key; const char* value; const char* error; };
    const Case cases[] = {
        {"test_name", nullptr, "Type of required field is incorrect: 'TestInfo.test_name'"},
        {"test_name", "5", "Type of required field is incorrect: 'TestInfo.test_name'"},
        {"group_name", nullptr, "Type of required field  is incorrect: 'TestInfo.group_name'"},
        {"run_order", R"("1")", "Type of required field is incorrect: 'TestInfo.run_order'"},
        {"run_order", nullptr, "Type of required field is incorrect: 'TestInfo.run_order'"},
        {"variant_postfixes", R"("")", "Type of json object is incorrect: 'TestInfo.variant_postfixes'"},
        {"variant_postfixes", R"(["", 1])", "Type of json object is incorrect: 'TestInfo.variant_postfixes[]'"},
        {"minimum_api", nullptr, "Type of json object is incorrect: 'TestInfo.minimum_api'"},
        {"minimum_api", "{}", "Type of json object is incorrect: 'TestInfo.minimum_api'"},
        {"minimum_api", R"([{"type": "gl"}])", "Incorrect api type string"},
        {"minimum_api", R"([{"major": 4}])", "Type of required field is incorrect: 'type'"},
        {"requirements", nullptr, "Type of json object is incorrect: 'TestInfo.requirements'"},
        {"requirements", R"([null])", "Type of json object is incorrect: 'TestInfo.requirements[]'"},
        {"results", nullptr, "Type of required field  is incorrect: 'TestInfo.results'"},
        {"results", R"({"unit": "Frames"})", "Type of required field  is incorrect: 'TestInfo.results'"},
        {"results", R"([{"result_postfix": 1, "unit": "Frames"}])", "Type of required field is incorrect: 'ResultInfo.variant_of'"},
        {"results", R"([{"unit": "Frames"}])", "Type of required field is incorrect: 'ResultInfo.variant_of'"},
        {"results", R"([{"result_postfix": ""}])", "Type of required field is incorrect: 'ResultInfo.unit'"},
        {"results", R"([7])", "Type of required field is incorrect: 'ResultInfo.variant_of'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf(testObject(c.key, c.value)), c.error) << c.key << " = " << (c.value ? c.value : "missing");
    }
}

// Both group_name and results are wrong here, and group_name is reported because it is read
// earlier. Looking up a key in a root that is an array finds no text, so the first key read is
// named.
TEST(ReadTestInfo, FirstFailingKeyInReadingOrderWins) {
    hexrt::JsonValue object = testObject("group_name", "1");
    object["results"] = parse("5");
    EXPECT_EQ(errorOf(object), "Type of required field  is incorrect: 'TestInfo.group_name'");
    EXPECT_EQ(errorOf(parse("[]")), "Type of required field is incorrect: 'TestInfo.test_name'");
}

TEST(TestInfo, IdsFromVariantAndResultIndexes) {
    TestInfo info = readTestInfo(testObject("results", R"([{"result_postfix": "_performance", "unit": "Frame"},
        {"result_postfix": "_lifetime", "unit": "min"}])"));
    // Changing the fields after reading is enough, since ids are built on each call; testBase and
    // apiPrefix keep the values from the old name.
    info.testName = "gl_fangor_battery";
    info.variantPostfixes = {"", "_off"};
    EXPECT_EQ(info.getTestId(0), "gl_fangor_battery");
    EXPECT_EQ(info.getTestId(1), "gl_fangor_battery_off");
    // Index 2 is past the two variants, so no postfix is added and the id equals that of variant
    // 0.
    EXPECT_EQ(info.getTestId(2), "gl_fangor_battery");
    EXPECT_EQ(info.getResultTitle(1, 0), "gl_fangor_battery_lifetime");
    EXPECT_EQ(info.getResultTitle(1, 1), "gl_fangor_battery_off_lifetime");
    // Only the result index is out of range, so the variant postfix stays.
    EXPECT_EQ(info.getResultTitle(5, 1), "gl_fangor_battery_off");
    EXPECT_EQ(info.getResultTitle(static_cast<std::size_t>(-1), static_cast<std::size_t>(-1)), "gl_fangor_battery");
}

TEST(TestInfo, RequirementLookUp) {
    // The order is deliberately unsorted: a binary search for "battery" in the list as given would
    // look at the middle, move left to "runalone" and miss it. After sorting, the list is battery,
    // memory2gb, runalone.
    const TestInfo info = readTestInfo(testObject("requirements", R"(["runalone", "battery", "memory2gb"])"));
    EXPECT_TRUE(info.hasRequirement("battery"));
    EXPECT_TRUE(info.hasRequirement("runalone"));
    EXPECT_FALSE(info.hasRequirement("tessellation"));
}

} // namespace

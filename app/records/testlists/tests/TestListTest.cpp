/*
 * Tests how TestList::load filters by mask, reports errors and leaves its two lists after a
 * failure. Lists are assembled as JSON text from testObject and listOf, so that damaged input can
 * be made by the same route as valid input. The state checks reuse one TestList over several
 * loads, because what survives a failed load depends on the load before it.
 */
#include "testlists/TestList.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

// extra is inserted right after the minimum_api value, so it must begin with a comma.
std::string testObject(const std::string& name, const std::string& minimumApi, const std::string& extra = "") {
    return R"({"test_name": ")" + name + R"(", "group_name": "g", "run_order": 0, "variant_postfixes": [""],
        "minimum_api": )" + minimumApi + extra + R"(, "requirements": [], "results": [{"result_postfix": "", "unit": "Frames"}]})";
}

std::string listOf(const std::vector<std::string>& tests) {
    // load reads only "tests"; the other two keys show that additional ones are accepted.
    std::string text = R"({"version": 1, "featured": "x", "tests": [)";
    for (std::size_t i = 0; i < tests.size(); ++i) {
        text += (i ? "," : "") + tests[i];
    }
    return text + "]}";
}

const std::string kGl = testObject("gl_a", R"([{"type": "GL", "major": 4, "minor": 3}])");
const std::string kVulkan = testObject("vulkan_b", R"([{"type": "VULKAN", "major": 1, "minor": 0}])");
// Its graphics interface is NOT_DEFINED, so a graphics mask of 1 leaves it out, while compute mask
// 16 admits it by its CL entry.
const std::string kClCompute = testObject("cl_c", R"([{"type": "NOT_DEFINED"}])",
    R"(, "minimum_compute_api": [{"type": "CL", "major": 1, "minor": 2}])");

// Takes the list by reference so that a caller can look at what a failed load left in it. It
// catches std::exception to cover parser errors as well as those of the readers.
std::string errorOf(TestList& list, const std::string& text) {
    try {
        list.load(text, 512, 512);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

std::vector<std::string> names(const std::vector<TestInfo>& tests) {
    std::vector<std::string> result;
    for (const TestInfo& info : tests) {
        result.push_back(info.testName);
    }
    return result;
}

// Each case loads the same three tests, so the full list must stay the same whatever the masks.
// With compute mask 512 the graphics mask decides, and 1 | 128 admits GL and Vulkan. With 16 or 64
// only the first compute interface counts, so gl_a and vulkan_b, which have none, drop out even
// though the graphics mask is 512.
TEST(TestListLoad, MasksDecideWhichTestsEnterTheCatalogue) {
    struct Case { const char* name; std::int32_t apiMask; std::int32_t computeMask; std::vector<std::string> entered; };
    const Case cases[] = {
        {"everything", 512, 512, {"gl_a", "vulkan_b", "cl_c"}},
        {"graphics mask picks by first minimum api", 1, 512, {"gl_a"}},
        {"graphics mask with two bits", 1 | 128, 512, {"gl_a", "vulkan_b"}},
        {"compute mask picks by first compute api", 512, 16, {"cl_c"}},
        {"compute mask without a match", 512, 64, {}},
    };
    for (const Case& c : cases) {
        TestList list;
        list.load(listOf({kGl, kVulkan, kClCompute}), c.apiMask, c.computeMask);
        EXPECT_EQ(names(list.getAllTests()), (std::vector<std::string>{"gl_a", "vulkan_b", "cl_c"})) << c.name;
        EXPECT_EQ(names(list.getTests()), c.entered) << c.name;
    }
}

// The first minimum interface is checked before the rest of an entry. That is why an entry holding
// only a test_name fails on minimum_api, and why test_name is reported only once the interface is
// valid. An interface without a type gives the unknown type error here, not the missing field
// error that readTestInfo would raise.
TEST(TestListLoad, ErrorTexts) {
    struct Case { const char* name; std::string text; const char* error; };
    const Case cases[] = {
        {"no tests", R"({"version": 1})", "Type of json object is incorrect: 'TestList[].tests"},
        {"tests as object", R"({"tests": {}})", "Type of json object is incorrect: 'TestList[].tests"},
        {"root is an array", R"([1])", "Type of json object is incorrect: 'TestList[].tests"},
        {"missing minimum_api", listOf({R"({"test_name": "gl_a"})"}), "Type of json object is incorrect: 'TestInfo.minimum_api'"},
        {"empty minimum_api", listOf({testObject("gl_a", "[]")}), "Type of json object is incorrect: 'TestInfo.minimum_api'"},
        {"minimum_api as object", listOf({testObject("gl_a", R"({"type": "GL"})")}), "Type of json object is incorrect: 'TestInfo.minimum_api'"},
        {"unknown first api type", listOf({testObject("gl_a", R"([{"type": "OpenGL"}])")}), "Incorrect api type string"},
        {"first api without type", listOf({testObject("gl_a", R"([{"major": 4}])")}), "Incorrect api type string"},
        {"test entry error", listOf({kGl, R"({"minimum_api": [{"type": "GL"}]})"}), "Type of required field is incorrect: 'TestInfo.test_name'"},
    };
    for (const Case& c : cases) {
        TestList list;
        EXPECT_EQ(errorOf(list, c.text), c.error) << c.name;
    }
}

TEST(TestListLoad, JsonSyntaxErrorsRaise) {
    TestList list;
    EXPECT_THROW(list.load(R"({"tests": [)", 512, 512), std::exception);
}

TEST(TestListLoad, FailureKeepsTheTestsReadAndTheOldCatalogue) {
    TestList list;
    list.load(listOf({kVulkan}), 512, 512);
    // The third entry fails, so the two before it remain in the full list and the last one is not
    // reached. The catalogue still holds vulkan_b from the first load.
    EXPECT_NE(errorOf(list, listOf({kGl, kClCompute, testObject("bad", "[]"), kVulkan})), "no error");
    EXPECT_EQ(names(list.getAllTests()), (std::vector<std::string>{"gl_a", "cl_c"}));
    EXPECT_EQ(names(list.getTests()), (std::vector<std::string>{"vulkan_b"}));

    // Without a "tests" array, load throws before it clears anything.
    EXPECT_NE(errorOf(list, "{}"), "no error");
    EXPECT_EQ(names(list.getAllTests()), (std::vector<std::string>{"gl_a", "cl_c"})) << "nothing read, nothing emptied";
}

TEST(TestListLoad, ReloadReplacesBothLists) {
    TestList list;
    list.load(listOf({kGl, kVulkan}), 512, 512);
    list.load(listOf({kClCompute}), 512, 512);
    EXPECT_EQ(names(list.getAllTests()), (std::vector<std::string>{"cl_c"}));
    EXPECT_EQ(names(list.getTests()), (std::vector<std::string>{"cl_c"}));
}

TEST(TestListLoad, DamagedListsFailCleanly) {
    // Every single-byte damage of a valid list either loads or raises; none may read out of
    // bounds (the sanitizer build checks that).
    const std::string valid = listOf({kGl, kClCompute, testObject("dx_d", R"([{"type": "DX", "major": 9, "minor": 1}])")});
    // Mostly JSON punctuation, which changes the structure of the text and not just a name or a
    // number.
    const char replacements[] = {'0', '"', ']', '}', '[', '{', ' ', 'x'};
    std::size_t failures = 0;
    for (std::size_t position = 0; position < valid.size(); ++position) {
        for (char replacement : replacements) {
            std::string damaged = valid;
            // The replacement may equal the byte already there, in which case the list stays valid
            // and loads.
            damaged[position] = replacement;
            TestList list;
            try {
                list.load(damaged, 512, 512);
            } catch (const std::exception&) {
                ++failures;
            }
        }
    }
    // Shows only that some damage was detected; the exact number is left open because many changed
    // bytes still give a valid list.
    EXPECT_GT(failures, 0u);
}

TEST(ChooseTestList, NamesTheVersionFiveList) {
    EXPECT_EQ(chooseTestList(), "testlist_5.0.json");
}

} // namespace

/*
 * Parses a test list, reads each entry with readTestInfo and copies those admitted by the masks
 * into the catalogue. The catalogue is collected in a local vector and stored last, while the list
 * of all tests is filled in place.
 */
#include "testlists/TestList.h"

#include <stdexcept>

#include "hexrt/json.h"
#include "hexrt/result.h"

namespace {

// The interface bit of the first entry of a definition list in the JSON object. A missing or
// empty "minimum_api" fails as a mistyped list instead of reading past its end.
std::int32_t firstMinimumApiBit(const hexrt::JsonValue& test) {
    const hexrt::JsonValue& minimumApi = test["minimum_api"];
    if (!minimumApi.isArray() || minimumApi.size() == 0) {
        throw std::runtime_error("Type of json object is incorrect: 'TestInfo.minimum_api'");
    }
    // A type that is missing or not text is looked up as empty text, which raises the error for an
    // unknown type name.
    const hexrt::JsonValue& type = minimumApi[0]["type"];
    return tfw::ApiDefinition::typeFromString(type.isString() ? type.text() : std::string());
}

bool entersCatalogue(const TestInfo& info, std::int32_t apiBit, std::int32_t apiMask, std::int32_t computeApiMask) {
    if (computeApiMask & tfw::ApiDefinition::NOT_DEFINED) {
        return (apiMask & tfw::ApiDefinition::NOT_DEFINED) || (apiMask & apiBit);
    }
    // Here apiMask plays no part, and a test without compute interfaces stays out.
    return !info.minimumComputeApi.empty() && (computeApiMask & info.minimumComputeApi.front().type);
}

} // namespace

void TestList::load(const std::string& text, std::int32_t apiMask, std::int32_t computeApiMask) {
    hexrt::JsonValue root;
    root.fromString(text, hexrt::Result::s_throwingResult);
    const hexrt::JsonValue& tests = root["tests"];
    if (!tests.isArray()) {
        throw std::runtime_error("Type of json object is incorrect: 'TestList[].tests");
    }
    // Cleared only after the root check, so a text without a "tests" array leaves both lists as
    // they were.
    m_allTests.clear();
    std::vector<TestInfo> entered;
    for (std::size_t i = 0; i < tests.size(); ++i) {
        const std::int32_t apiBit = firstMinimumApiBit(tests[i]);
        m_allTests.push_back(readTestInfo(tests[i]));
        if (entersCatalogue(m_allTests.back(), apiBit, apiMask, computeApiMask)) {
            entered.push_back(m_allTests.back());
        }
    }
    m_tests = std::move(entered);
}

std::string chooseTestList() {
    return "testlist_5.0.json";
}

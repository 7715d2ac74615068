#pragma once
// One test of a test list and the results it produces, and the reader of one test object.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hexrt/json.h"
#include "testfw/api_definition.h"

struct ResultInfo {
    std::string resultPostfix; // appended to the test id to name the result; often empty
    std::string unit;
};

struct TestInfo {
    std::string testName;  // e.g. "gl_velmora31"
    std::string groupName;
    std::string testBase;  // the name after its first "_" ("velmora31"), or the whole name
    std::string apiPrefix; // the name up to and including its first "_" ("gl_"), or empty
    std::int32_t runOrder = -1;
    std::vector<std::string> variantPostfixes; // one catalogue item each; may hold ""
    std::vector<tfw::ApiDefinition> minimumApi;        // any one of them must be satisfied
    std::vector<tfw::ApiDefinition> minimumComputeApi; // the same for compute interfaces
    std::vector<std::string> requirements;             // sorted ascending
    std::vector<ResultInfo> results;

    // The postfix at `variantIndex`, or the empty text outside the list.
    std::string getVariantPostfix(std::size_t variantIndex) const;
    // testName followed by the variant postfix.
    std::string getTestId(std::size_t variantIndex) const;
    // The result postfix at `resultIndex`, or the empty text outside the list.
    std::string getResultPostfix(std::size_t resultIndex) const;
    // testName, the variant postfix and the result postfix.
    std::string getResultTitle(std::size_t resultIndex, std::size_t variantIndex) const;
    // Binary search in the sorted requirements.
    bool hasRequirement(const std::string& requirement) const;
};

// Reads one test object; throws std::runtime_error naming the first missing or mistyped key.
TestInfo readTestInfo(const hexrt::JsonValue& value);

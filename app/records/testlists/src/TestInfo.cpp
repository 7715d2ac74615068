/*
 * Builds a TestInfo from one JSON object and derives test ids and result titles from it.
 * readTestInfo checks each key's type as it goes and throws at the first mismatch, so the reading
 * order decides which error a caller sees. It also establishes what the lookups rely on, namely
 * sorted requirements and a name split into prefix and base. Ids are put together on each call
 * from testName and the postfix lists, and an index outside a list adds nothing.
 */
#include "testlists/TestInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Returns a reference into the JSON value, so the result must not outlive it. A missing key ends
// up here as a value that is not text and raises the same error as a mistyped one.
const std::string& requiredText(const hexrt::JsonValue& value, const char* error) {
    if (!value.isString()) {
        throw std::runtime_error(error);
    }
    return value.text();
}

const hexrt::JsonValue& requiredArray(const hexrt::JsonValue& value, const char* error) {
    if (!value.isArray()) {
        throw std::runtime_error(error);
    }
    return value;
}

std::vector<std::string> readTextArray(const hexrt::JsonValue& value, const char* arrayError, const char* elementError) {
    const hexrt::JsonValue& array = requiredArray(value, arrayError);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < array.size(); ++i) {
        texts.push_back(requiredText(array[i], elementError));
    }
    return texts;
}

std::vector<tfw::ApiDefinition> readApiDefinitions(const hexrt::JsonValue& array) {
    std::vector<tfw::ApiDefinition> definitions;
    for (std::size_t i = 0; i < array.size(); ++i) {
        definitions.emplace_back(array[i]);
    }
    return definitions;
}

// Truncation toward zero; numbers beyond the 32-bit range saturate instead of being undefined.
std::int32_t truncateToInt32(double number) {
    const double truncated = std::trunc(number);
    // Both limits are exactly representable as double, so the comparison is exact and the cast
    // below only sees numbers inside the range: 1e12 returns 2147483647 here.
    if (truncated >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (truncated <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(truncated);
}

// Points into the list, so the pointer is valid only until the list changes; null means the index
// is outside. The index is unsigned, so -1 converted to size_t is simply a very large index.
template <typename T>
const T* at(const std::vector<T>& list, std::size_t index) {
    return index < list.size() ? &list[index] : nullptr;
}

} // namespace

std::string TestInfo::getVariantPostfix(std::size_t variantIndex) const {
    const std::string* postfix = at(variantPostfixes, variantIndex);
    return postfix ? *postfix : std::string();
}

std::string TestInfo::getTestId(std::size_t variantIndex) const {
    return testName + getVariantPostfix(variantIndex);
}

std::string TestInfo::getResultPostfix(std::size_t resultIndex) const {
    const ResultInfo* result = at(results, resultIndex);
    return result ? result->resultPostfix : std::string();
}

std::string TestInfo::getResultTitle(std::size_t resultIndex, std::size_t variantIndex) const {
    return getTestId(variantIndex) + getResultPostfix(resultIndex);
}

// Relies on the ascending order made by readTestInfo; code that fills requirements by hand must
// sort them as well.
bool TestInfo::hasRequirement(const std::string& requirement) const {
    return std::binary_search(requirements.begin(), requirements.end(), requirement);
}

TestInfo readTestInfo(const hexrt::JsonValue& value) {
    TestInfo info;
    info.testName = requiredText(value["test_name"], "Type of required field is incorrect: 'TestInfo.test_name'");
    info.groupName = requiredText(value["group_name"], "Type of required field  is incorrect: 'TestInfo.group_name'");

    const hexrt::JsonValue& runOrder = value["run_order"];
    if (!runOrder.isNumber()) {
        throw std::runtime_error("Type of required field is incorrect: 'TestInfo.run_order'");
    }
    info.runOrder = truncateToInt32(runOrder.number());

    info.variantPostfixes = readTextArray(value["variant_postfixes"],
        "Type of json object is incorrect: 'TestInfo.variant_postfixes'",
        "Type of json object is incorrect: 'TestInfo.variant_postfixes[]'");

    info.minimumApi = readApiDefinitions(
        requiredArray(value["minimum_api"], "Type of json object is incorrect: 'TestInfo.minimum_api'"));

    // The one optional key: a missing or non-array value leaves the list empty, though a bad entry
    // inside an array can still throw.
    const hexrt::JsonValue& computeApi = value["minimum_compute_api"];
    if (computeApi.isArray()) {
        info.minimumComputeApi = readApiDefinitions(computeApi);
    }

    info.requirements = readTextArray(value["requirements"],
        "Type of json object is incorrect: 'TestInfo.requirements'",
        "Type of json object is incorrect: 'TestInfo.requirements[]'");
    // hasRequirement does a binary search, which needs this order.
    std::sort(info.requirements.begin(), info.requirements.end());

    const hexrt::JsonValue& results =
        requiredArray(value["results"], "Type of required field  is incorrect: 'TestInfo.results'");
    for (std::size_t i = 0; i < results.size(); ++i) {
        ResultInfo result;
        result.resultPostfix = requiredText(results[i]["result_postfix"], "Type of required field is incorrect: 'ResultInfo.variant_of'");
        result.unit = requiredText(results[i]["unit"], "Type of required field is incorrect: 'ResultInfo.unit'");
        info.results.push_back(std::move(result));
    }

    // Split at the first underscore only: "dx12_5_high" gives the prefix "dx12_" and the base
    // "5_high". Without an underscore the prefix stays empty and the base is the whole name.
    info.testBase = info.testName;
    const std::size_t underscore = info.testBase.find('_');
    if (underscore != std::string::npos) {
        info.apiPrefix = info.testBase.substr(0, underscore + 1);
        info.testBase.erase(0, underscore + 1);
    }
    return info;
}

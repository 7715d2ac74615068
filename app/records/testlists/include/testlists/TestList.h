#pragma once
// The tests of the chosen test list: every test of the list, and those that entered the
// catalogue for the interfaces the service was started with. Used on the command thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "testlists/TestInfo.h"

class TestList {
public:
    // Reads the test list text. `apiMask` and `computeApiMask` are the masks the service was
    // started with; a compute mask holding NOT_DEFINED admits every test whose first minimum API
    // is in `apiMask` (or every test when `apiMask` holds NOT_DEFINED too), otherwise a test
    // enters when its first minimum compute API is in `computeApiMask`.
    // Throws on the first error; the list of all tests then holds the tests read before it and
    // the catalogue tests are unchanged.
    void load(const std::string& text, std::int32_t apiMask, std::int32_t computeApiMask);

    const std::vector<TestInfo>& getAllTests() const { return m_allTests; }
    const std::vector<TestInfo>& getTests() const { return m_tests; }

private:
    std::vector<TestInfo> m_tests;    // the catalogue tests
    std::vector<TestInfo> m_allTests; // every test of the list
};

// The name of the test list the service reads.
std::string chooseTestList();

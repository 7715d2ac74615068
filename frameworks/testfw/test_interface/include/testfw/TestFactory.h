#pragma once
// What a test library exports: one factory per test, named "create_test_" followed by the test
// description's factory_method, with C linkage, no arguments, returning this record by value.

#include <cstdint>

#include "testfw/TestBase.h"

struct TestFactoryResult {
    // The new test; the caller owns it and destroys it through its virtual destructor.
    tfw::TestBase* test = nullptr;
    // 0 before the test is built, kFactoryBuilt once it is; the host does not read it.
    std::int32_t code = 0;
};
static_assert(sizeof(TestFactoryResult) == 16, "factories return a 16-byte record");

inline constexpr std::int32_t kFactoryBuilt = 6;

using TestFactoryFunction = TestFactoryResult (*)();

// Plug-ins are built with hidden visibility; this marks a factory as one of their few exports.
#define TFW_TEST_FACTORY extern "C" __attribute__((visibility("default"))) TestFactoryResult

#pragma once
// The exit status of a test program as CTest reads it (cmake/discover_test_suites.cmake).

#include <gtest/gtest.h>

namespace vantrel_testing {

// The status of a run whose tests were all skipped: CTest reports its entry as skipped.
inline constexpr int kAllSkippedExitCode = 77;

// RUN_ALL_TESTS()'s result, or kAllSkippedExitCode when tests ran, none failed and every one was
// skipped. Output cannot tell this apart: a suite of one skipped and one failed test prints the
// same "SKIPPED" lines.
inline int runStatus(int result) {
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    const bool allSkipped = run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count();
    return result == 0 && allSkipped ? kAllSkippedExitCode : result;
}

} // namespace vantrel_testing

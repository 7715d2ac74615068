#pragma once

#include "qxs/glcpp.h"

// Deepest nesting of macro calls inside macro arguments that a run expands.
constexpr int glcpp_max_expansion_depth = 1000;

// glcpp_run with at most `raw_allocations` blocks for the scanner and the parser stack
// (negative: unlimited), so that tests can make each of them fail in turn.
glcpp_result glcpp_run_with_allocation_budget(const char* source, long raw_allocations);

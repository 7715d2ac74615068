#pragma once

#include "glcpp/glcpp.h"

// glcpp_run with at most `raw_allocations` blocks for the scanner and the parser stack
// (negative: unlimited), so that tests can make each of them fail in turn.
glcpp_result glcpp_run_with_allocation_budget(const char* source, long raw_allocations);

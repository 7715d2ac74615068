#pragma once
// The error text of a QXC::QXC_Status in results.

#include <cstdint>

#include <qxc/status.h>

// Empty for success (0) and for an interrupted run (24), "UNDEFINED_ERROR" for a code that names
// no reason; otherwise the reason's name. The text is static.
const char* QXC_StatusName(std::uint32_t status);

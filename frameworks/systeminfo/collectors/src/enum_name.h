#pragma once
// Names of enumerated values: rows of (name, value), first match wins.

#include <cstdint>
#include <string>

namespace sysinf {

// A table ends with a row whose name is null.
struct EnumName {
    const char* name;
    int32_t value;
};

// The name of the first row holding `value`, else the value's signed decimal text.
std::string enumName(const EnumName* table, int32_t value);

} // namespace sysinf

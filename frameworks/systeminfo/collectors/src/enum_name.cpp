/*
 * Finds a value's name by scanning rows until the null name, which every table needs.
 */
#include "enum_name.h"

namespace sysinf {

std::string enumName(const EnumName* table, int32_t value) {
    for (const EnumName* row = table; row->name; ++row)
        if (row->value == value)
            return row->name;
    return std::to_string(value);
}

} // namespace sysinf

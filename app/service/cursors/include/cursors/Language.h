#pragma once
// Row of the language list: one language code of the loaded dictionaries, such as "en".
// Every column index names the code, so the cursor never answers null.

#include <cstdint>
#include <string>

#include "records/CursorValue.h"

struct Language {
    std::string code;

    static constexpr std::int32_t kColumnCount = 1;
    static const char* columnName(std::int32_t) { return "title"; }
    CursorValue getValue(std::int32_t) const { return CursorValue::fromText(code); }
};

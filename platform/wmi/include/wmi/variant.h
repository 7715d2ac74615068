#pragma once
// A property value of a management object, tagged with the type a caller tests for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wmi {

enum class VarType : uint16_t {
    Null = 1,
    I4 = 3,
    Bstr = 8,
    Bool = 11,
    UI4 = 19,
    UI8 = 21,
    I4Array = 0x2003,
};

struct Variant {
    VarType type = VarType::Null;
    std::string text;
    int64_t number = 0;
    std::vector<int32_t> array;

    static Variant null();
    static Variant string(std::string value);
    static Variant int32(int32_t value);
    static Variant uint32(uint32_t value);
    static Variant uint64(uint64_t value);
    static Variant boolean(bool value);
    static Variant int32Array(std::vector<int32_t> values);

    // The value as text, the way a change to a string type gives it: numbers in decimal,
    // booleans as -1 and 0. Null values and arrays have no text.
    std::optional<std::string> toText() const;
};

} // namespace wmi

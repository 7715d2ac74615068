#pragma once
// Reading helpers shared by the records: typed reads with defaults and required members.

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "hexrt/json.h"
#include "testfw/serializable.h"

namespace tfw::json {

// Truncates toward zero; values outside the 32-bit range saturate and NaN gives 0.
inline int32_t toInt32(double number) {
    if (std::isnan(number)) {
        return 0;
    }
    if (number <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (number >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(number);
}

inline int32_t intOr(const hexrt::JsonValue& value, int32_t fallback) {
    return value.isNumber() ? toInt32(value.number()) : fallback;
}

inline double realOr(const hexrt::JsonValue& value, double fallback) { return value.numberD(fallback); }

inline bool flagOr(const hexrt::JsonValue& value, bool fallback) { return value.booleanD(fallback); }

inline std::string textOr(const hexrt::JsonValue& value, const std::string& fallback = {}) {
    return value.isString() ? value.text() : fallback;
}

// "Value of required field is null: '<name>'" / "Type of required field  is incorrect: '<name>'"
// (two blanks after "field"), the family of the description and result readers.
inline std::string nullText(const std::string& name) {
    return "Value of required field is null: '" + name + "'";
}
inline std::string wrongKindText(const std::string& name) {
    return "Type of required field  is incorrect: '" + name + "'";
}

// A required member: missing or null fails with nullText, another kind with wrongKindText.
inline const hexrt::JsonValue& required(const hexrt::JsonValue& object, const char* key,
                                        const std::string& name, bool (hexrt::JsonValue::*isKind)() const) {
    const hexrt::JsonValue& member = object[key];
    if (member.isNull()) {
        throw std::runtime_error(nullText(name));
    }
    if (!(member.*isKind)()) {
        throw std::runtime_error(wrongKindText(name));
    }
    return member;
}

inline int32_t requiredInt(const hexrt::JsonValue& object, const char* key, const std::string& name) {
    return toInt32(required(object, key, name, &hexrt::JsonValue::isNumber).number());
}

inline std::string requiredText(const hexrt::JsonValue& object, const char* key, const std::string& name) {
    return required(object, key, name, &hexrt::JsonValue::isString).text();
}

// The element count of an array; 0 for anything else.
inline std::size_t arraySize(const hexrt::JsonValue& value) { return value.isArray() ? value.size() : 0; }

template <typename Container>
hexrt::JsonValue arrayOf(const Container& items) {
    hexrt::JsonValue array = hexrt::JsonValue::array();
    for (const auto& item : items) {
        if constexpr (std::is_base_of_v<Serializable, std::decay_t<decltype(item)>>) {
            array.push_back(item.toJSON());
        } else {
            array.push_back(hexrt::JsonValue(item));
        }
    }
    return array;
}

} // namespace tfw::json

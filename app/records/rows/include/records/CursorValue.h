#pragma once
// The value of one cursor cell and the conversions every cursor applies to it.

#include <cstdint>
#include <string>

struct CursorValue {
    enum Type : std::int32_t { TYPE_NULL = 0, TYPE_INTEGER = 1, TYPE_REAL = 2, TYPE_TEXT = 3, TYPE_BLOB = 4 };

    std::int32_t type = TYPE_NULL;
    std::int64_t integer = 0;
    double real = 0.0;
    std::string text; // the text (TYPE_TEXT) or the raw bytes (TYPE_BLOB)

    static CursorValue null() { return CursorValue(); }
    static CursorValue fromInteger(std::int64_t value);
    static CursorValue fromReal(double value);
    static CursorValue fromText(std::string value);
    static CursorValue fromBlob(std::string bytes);

    bool isNull() const { return type == TYPE_NULL; }

    // Integers: not 0. Reals: not 0 (NaN is true). Texts and blobs: not empty and not "no".
    bool toBool() const;
    // Integers give their low bits; reals are truncated toward zero first. Other types give 0.
    std::int16_t toShort() const { return static_cast<std::int16_t>(toLong()); }
    std::int32_t toInt() const { return static_cast<std::int32_t>(toLong()); }
    std::int64_t toLong() const;
    float toFloat() const { return static_cast<float>(toDouble()); }
    double toDouble() const;
    // Decimal integers, reals with four decimals at most, texts and blobs unchanged, null empty.
    std::string toText() const;
};

#pragma once
// The typed cell reads shared by every cursor, computed on each call from the cell's value.
// `Derived` supplies `CursorValue cellValue(std::int32_t column)` (which may throw
// std::out_of_range for a position without a row) and `std::string& textBuffer()`.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cursors/Cursor.h"
#include "records/CursorValue.h"

template <typename Derived>
class CellCursor : public Cursor {
public:
    std::int32_t getType(std::int32_t column) override { return value(column).type; }
    bool getBool(std::int32_t column) override { return value(column).toBool(); }
    std::int16_t getShort(std::int32_t column) override { return value(column).toShort(); }
    std::int32_t getInt(std::int32_t column) override { return value(column).toInt(); }
    std::int64_t getLong(std::int32_t column) override { return value(column).toLong(); }
    float getFloat(std::int32_t column) override { return value(column).toFloat(); }
    double getDouble(std::int32_t column) override { return value(column).toDouble(); }
    bool isNull(std::int32_t column) override { return value(column).isNull(); }

    void getString(std::int32_t column, const char** text, std::size_t* length) override {
        std::string& buffer = static_cast<Derived*>(this)->textBuffer();
        buffer = value(column).toText();
        *text = buffer.c_str();
        *length = buffer.size();
    }

private:
    CursorValue value(std::int32_t column) { return static_cast<Derived*>(this)->cellValue(column); }
};

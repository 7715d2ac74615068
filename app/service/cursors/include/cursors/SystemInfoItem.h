#pragma once
// Rows of the device page: an item (a device record member such as "cpu" or "display") and its
// typed attributes. The system-information gateway fills the fields directly.

#include <cstdint>
#include <string>
#include <vector>

#include "records/CursorValue.h"

struct SystemInfoAttribute {
    std::string name;
    CursorValue value;

    static constexpr std::int32_t kColumnCount = 3;
    static const char* columnName(std::int32_t column);
    // "_id" is the row object's address: unique among the rows a cursor holds, not stable across
    // replacements of the rows.
    CursorValue getValue(std::int32_t column) const;
};

struct SystemInfoItem {
    std::int64_t id = 0;
    std::string name;        // the item's kind, e.g. "device", "cpu", "frontCamera", "OpenCL device"
    std::string major;
    std::string minor;       // for a camera item its camera type, e.g. "CAMERA_TYPE_FRONT"
    std::string imagePrefix; // folder of the item images
    std::vector<SystemInfoAttribute> attributes;

    static constexpr std::int32_t kColumnCount = 8;
    static const char* columnName(std::int32_t column);
    CursorValue getValue(std::int32_t column) const;

    // The image prefix followed by a file name chosen by the item's name.
    std::string getIcon() const;
    // One member per attribute (numbers, texts, nulls); empty without attributes.
    std::string getAttributesJson() const;
    // The integer attributes of the "features" and camera items; empty for every other item.
    std::string getCompactAttributesJson() const;
    bool isEnabled() const;
};

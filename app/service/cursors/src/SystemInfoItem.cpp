/*
 * Turns the items of the device page and their attributes into cells, icon paths and JSON texts.
 * SystemInfoItem::getValue computes the icon and both JSON texts anew on each read, so they follow
 * the fields whenever these change. The item's name steers the rest: it selects the icon file and
 * takes part in deciding whether the item is enabled and whether it has a compact JSON. Names are
 * compared exactly, including case.
 */
#include "cursors/SystemInfoItem.h"

#include <algorithm>
#include <string_view>

#include "cursors/ListCursor.h"
#include "hexrt/json.h"

namespace {

// Shared by isEnabled and getCompactAttributesJson, so an item with a compact JSON is never an
// enabled one; a name added here changes both.
bool isFeatureOrCamera(const std::string& name) {
    return name == "features" || name == "frontCamera" || name == "backCamera";
}

// The first attribute whose text is one of the two device types decides, whatever that attribute
// is called; without a match the GPU icon is used.
const char* openClIcon(const std::vector<SystemInfoAttribute>& attributes) {
    for (const SystemInfoAttribute& attribute : attributes) {
        const std::string text = attribute.value.toText();
        if (text == "CL_DEVICE_TYPE_CPU") {
            return "/cpu.png";
        }
        if (text == "CL_DEVICE_TYPE_GPU") {
            return "/gpu.png";
        }
    }
    return "/gpu.png";
}

const char* iconFile(const SystemInfoItem& item) {
    struct Entry { std::string_view name; const char* file; };
    static const Entry kFixed[] = {
        {"device", "/device.png"}, {"display", "/display.png"}, {"chipset", "/chipset.png"},
        {"cpu", "/cpu.png"}, {"gpu", "/gpu.png"}, {"Cuda device", "/gpu.png"},
        {"dx", "/3d_api.png"}, {"gl", "/3d_api.png"}, {"gles", "/3d_api.png"}, {"OpenGL", "/3d_api.png"},
        {"Vulkan device", "/3d_api.png"}, {"DirectX 11", "/3d_api.png"}, {"DirectX 12", "/3d_api.png"},
        {"DirectX 11 device", "/3d_api.png"}, {"DirectX 12 device", "/3d_api.png"},
        {"metal", "/3d_api.png"}, {"Metal device", "/3d_api.png"},
        {"memory", "/ram.png"}, {"storage", "/storage.png"}, {"features", "/features.png"},
        {"battery", "/battery.png"}, {"frontCamera", "/front_camera.png"},
        {"backCamera", "/back_camera.png"}, {"os", "/windows.png"},
    };
    // Two names need more than the table below: this one looks at the attributes, and "camera"
    // looks at the camera type in minor.
    if (item.name == "OpenCL device") {
        return openClIcon(item.attributes);
    }
    if (item.name == "camera") {
        if (item.minor == "CAMERA_TYPE_FRONT") {
            return "/front_camera.png";
        }
        if (item.minor == "CAMERA_TYPE_BACK") {
            return "/back_camera.png";
        }
        return "/none.png";
    }
    const auto found = std::find_if(std::begin(kFixed), std::end(kFixed),
        [&](const Entry& entry) { return entry.name == item.name; });
    return found != std::end(kFixed) ? found->file : "/none.png";
}

hexrt::JsonValue toJson(const CursorValue& value) {
    switch (value.type) {
    case CursorValue::TYPE_NULL: return hexrt::JsonValue();
    // The integer passes through a double, which is exact up to 2^53 in size; beyond that the low
    // digits can change, as 9007199254740993 becomes 9007199254740992.
    case CursorValue::TYPE_INTEGER: return hexrt::JsonValue(static_cast<double>(value.integer));
    case CursorValue::TYPE_REAL: return hexrt::JsonValue(value.real);
    default: return hexrt::JsonValue(value.toText());
    }
}

bool isCameraFlag(const std::string& name) {
    // Searching backwards from index 0 can only match at the start, so this is a prefix test that
    // does not scan the rest of the name.
    return name.rfind("has", 0) == 0;
}

// "hasHdr" -> "Camera_HDR", "hasFlash" -> "Camera_Flash".
std::string cameraKey(const std::string& flagName) {
    // Drops the three characters of "has". The caller tests for that prefix first, which also
    // keeps substr from throwing on a shorter name.
    const std::string rest = flagName.substr(3);
    return "Camera_" + (rest == "Hdr" ? std::string("HDR") : rest);
}

} // namespace

const char* SystemInfoAttribute::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "value"};
    return columnNameIn(names, column);
}

CursorValue SystemInfoAttribute::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(this)));
    case 1: return CursorValue::fromText(name);
    case 2: return value;
    default: return CursorValue::null();
    }
}

const char* SystemInfoItem::columnName(std::int32_t column) {
    static const char* const names[] = {"_id", "title", "icon", "major", "minor",
        "isEnabled", "attributesJson", "compactAttributesJson"};
    return columnNameIn(names, column);
}

CursorValue SystemInfoItem::getValue(std::int32_t column) const {
    switch (column) {
    case 0: return CursorValue::fromInteger(id);
    case 1: return CursorValue::fromText(name);
    case 2: return CursorValue::fromText(getIcon());
    case 3: return CursorValue::fromText(major);
    case 4: return CursorValue::fromText(minor);
    case 5: return CursorValue::fromInteger(isEnabled() ? 1 : 0);
    case 6: return CursorValue::fromText(getAttributesJson());
    case 7: return CursorValue::fromText(getCompactAttributesJson());
    default: return CursorValue::null();
    }
}

bool SystemInfoItem::isEnabled() const {
    return !attributes.empty() && !isFeatureOrCamera(name);
}

std::string SystemInfoItem::getIcon() const {
    return imagePrefix + iconFile(*this);
}

std::string SystemInfoItem::getAttributesJson() const {
    // An item without attributes gives an empty text and not an empty JSON object, so a reader has
    // to test for it before parsing.
    if (attributes.empty()) {
        return std::string();
    }
    hexrt::JsonValue object = hexrt::JsonValue::object();
    for (const SystemInfoAttribute& attribute : attributes) {
        object[attribute.name] = toJson(attribute.value);
    }
    std::string text;
    object.toString(text, false);
    return text;
}

std::string SystemInfoItem::getCompactAttributesJson() const {
    if (attributes.empty() || !isFeatureOrCamera(name)) {
        return std::string();
    }
    const bool isFeatures = name == "features";
    hexrt::JsonValue object = hexrt::JsonValue::object();
    for (const SystemInfoAttribute& attribute : attributes) {
        // Texts, reals and nulls are left out. If no attribute is an integer, the result is an
        // object without members, unlike the empty text returned above.
        if (attribute.value.type != CursorValue::TYPE_INTEGER) {
            continue;
        }
        const hexrt::JsonValue number(static_cast<double>(attribute.value.integer));
        if (isFeatures) {
            // Feature names are kept as they are. For a camera only the "has" flags get through:
            // "hasFlash" with 1 becomes "Camera_Flash" with 1, while an integer called "width"
            // would be dropped.
            object[attribute.name] = number;
        } else if (isCameraFlag(attribute.name)) {
            object[cameraKey(attribute.name)] = number;
        }
    }
    std::string text;
    object.toString(text, false);
    return text;
}

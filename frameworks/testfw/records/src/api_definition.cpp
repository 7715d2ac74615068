/*
 * Converts an API version record to and from JSON and decides whether one version meets the
 * demands of another. Type names pass both ways through one table, so a name that is written can
 * be read again. A version can also be picked out of free text by its first two runs of digits. On
 * reading, missing version numbers become -1, while a bad type throws before the record changes.
 */
#include "testfw/api_definition.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "json_fields.h"

namespace tfw {

namespace {

struct TypeName {
    ApiDefinition::Type type;
    const char* text;
};

// Both lookups scan this table, so a new Type needs a row here: without one, typeToString gives an
// empty string and typeFromString refuses its name.
constexpr TypeName kTypeNames[] = {
    {ApiDefinition::GL, "GL"},         {ApiDefinition::ES, "ES"},
    {ApiDefinition::DX, "DX"},         {ApiDefinition::METAL, "METAL"},
    {ApiDefinition::CL, "CL"},         {ApiDefinition::RS, "RS"},
    {ApiDefinition::CUDA, "CUDA"},     {ApiDefinition::VULKAN, "VULKAN"},
    {ApiDefinition::DX12, "DX12"},     {ApiDefinition::NOT_DEFINED, "NOT_DEFINED"},
};

// Formatted input of one 32-bit integer: true when a number was read. A number too large
// stores the largest value and ends the reading.
bool readNumber(std::istringstream& in, int32_t& target) {
    int32_t number = 0;
    in >> number;
    if (!in.fail()) {
        target = number;
        return true;
    }
    // A failed extraction stores 0 when there were no digits and the largest value when the number
    // did not fit, which tells the two apart.
    if (number == std::numeric_limits<int32_t>::max()) {
        target = number;
    }
    return false;
}

} // namespace

ApiDefinition::ApiDefinition(Type type_, int32_t major_, int32_t minor_, std::vector<std::string> extensions_)
    : type(type_), major(major_), minor(minor_), extensions(std::move(extensions_)) {}

ApiDefinition::ApiDefinition(const hexrt::JsonValue& value) { fromJSON(value); }

ApiDefinition::Type ApiDefinition::typeFromString(const std::string& text) {
    for (const TypeName& name : kTypeNames) {
        if (text == name.text) {
            return name.type;
        }
    }
    throw std::runtime_error("Incorrect api type string");
}

std::string ApiDefinition::typeToString(Type type) {
    for (const TypeName& name : kTypeNames) {
        if (type == name.type) {
            return name.text;
        }
    }
    return {};
}

void ApiDefinition::fromJSON(const hexrt::JsonValue& value) {
    const hexrt::JsonValue& typeValue = value["type"];
    if (!typeValue.isString()) {
        throw std::runtime_error("Type of required field is incorrect: 'type'");
    }
    type = typeFromString(typeValue.text());
    major = json::intOr(value["major"], -1);
    minor = json::intOr(value["minor"], -1);
    const hexrt::JsonValue& list = value["extensions"];
    for (std::size_t i = 0; i < json::arraySize(list); ++i) {
        // Names are added after those already held; an element that is not a string becomes an
        // empty name.
        extensions.push_back(json::textOr(list[i]));
    }
}

hexrt::JsonValue ApiDefinition::toJSON() const {
    hexrt::JsonValue out = hexrt::JsonValue::object();
    out["type"] = typeToString(type);
    out["major"] = major;
    out["minor"] = minor;
    if (!extensions.empty()) {
        out["extensions"] = json::arrayOf(extensions);
    }
    return out;
}

void ApiDefinition::parseVersion(const std::string& version) {
    std::string digits = version;
    // Blanking everything but digits leaves numbers split by spaces: "ES 3.2 v1" gives major 3 and
    // minor 2. Text without digits changes neither field, and after a major that does not fit,
    // minor is not read.
    std::replace_if(digits.begin(), digits.end(),
                    [](char c) { return c < '0' || c > '9'; }, ' ');
    std::istringstream in(digits);
    if (readNumber(in, major)) {
        readNumber(in, minor);
    }
}

bool ApiDefinition::satisfies(const ApiDefinition& required) const {
    if (type != required.type) {
        return false;
    }
    // A different version settles the matter before extensions are looked at: 3.2 satisfies 3.1
    // whatever it lists, while 3.1 satisfies 3.1 only if it lists every required extension.
    if (major != required.major) {
        return major > required.major;
    }
    if (minor != required.minor) {
        return minor > required.minor;
    }
    return std::all_of(required.extensions.begin(), required.extensions.end(), [this](const std::string& wanted) {
        return std::find(extensions.begin(), extensions.end(), wanted) != extensions.end();
    });
}

} // namespace tfw

/*
 * Turns a record into JSON text and back, reporting a std::exception or anything else thrown
 * during the read as false with an optional message.
 */
#include "testfw/serializable.h"

#include <exception>

#include "hexrt/result.h"

namespace tfw {

bool Serializable::fromJSONString(const std::string& text, std::string* error) {
    try {
        hexrt::JsonValue value;
        value.fromString(text, hexrt::Result::s_throwingResult);
        // Nothing is rolled back here: members that fromJSON stored before it threw stay stored.
        fromJSON(value);
        return true;
    } catch (const std::exception& failure) {
        if (error) {
            *error = failure.what();
        }
    } catch (...) {
        if (error) {
            *error = "unknown error";
        }
    }
    return false;
}

std::string Serializable::toJSONString(bool formatted) const {
    std::string text;
    toJSON().toString(text, formatted);
    return text;
}

} // namespace tfw

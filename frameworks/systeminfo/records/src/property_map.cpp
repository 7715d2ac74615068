/*
 * Keeps the device description as one sorted map of texts and converts at the edges: typed setters
 * format through streamText, typed getters look the key up with find and parse its text with
 * streamValue. The sorted order lets a prefix walk start with a binary search and end at the first
 * mismatch. JSON goes out as strings only, while merged JSON may carry real numbers, which get
 * their own formatting because the stream form would drop digits.
 */
#include "systeminfo/property_map.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

#include "hexrt/json.h"

namespace sysinf {

namespace {

template <typename Value>
std::string streamText(const Value& value) {
    std::ostringstream stream;
    stream << value;
    // The text ends at its first NUL character.
    return stream.str().c_str();
}

// Reads the leading value of the type; the stream's state is not consulted, so a text without
// such a value leaves what the stream library leaves (the fallback, or zero on a failed read).
template <typename Value>
Value streamValue(const std::string& text, Value fallback) {
    // The fallback is the starting value, so a text that is empty or all white space leaves it in
    // place, while "abc" fails in the conversion itself and yields zero.
    Value result = fallback;
    std::istringstream stream(text);
    stream >> result;
    return result;
}

// Numbers from the server keep their digits: integral values that a double holds exactly as
// integers, the rest in the shortest text that reads back to the same double.
std::string mergedNumberText(double number) {
    // Below this limit the cast to int64_t is exact and cannot overflow. Without the integer
    // branch 1000000 would be stored as "1e+06", from which getInt reads 1. NaN fails the first
    // comparison and infinity the second, so neither reaches the cast.
    constexpr double kExactIntegerLimit = 9007199254740992.0; // 2^53
    if (std::trunc(number) == number && std::fabs(number) < kExactIntegerLimit) {
        return std::to_string(static_cast<int64_t>(number));
    }
    // The shortest form of a double needs at most 24 characters, so to_chars cannot run out of
    // room here.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, written.ptr);
}

} // namespace

PropertyMap::PrefixIterator::PrefixIterator(const Entries& map, Entries::const_iterator start, std::string prefix)
    : map_(map), current_(start), prefix_(std::move(prefix)) {
    stopUnlessMatching();
}

void PropertyMap::PrefixIterator::next() {
    ++current_;
    stopUnlessMatching();
}

void PropertyMap::PrefixIterator::stopUnlessMatching() {
    // Keys that share a prefix are neighbours in a sorted map, so the first mismatch ends the
    // walk; jumping to end() leaves atEnd a single condition to test.
    if (current_ != map_.end() && !current_->first.starts_with(prefix_)) {
        current_ = map_.end();
    }
}

void PropertyMap::setString(const std::string& key, const std::string& text) { entries_[key] = text.c_str(); }

void PropertyMap::setInt(const std::string& key, int32_t value) { entries_[key] = streamText(value); }

void PropertyMap::setUInt(const std::string& key, uint32_t value) { entries_[key] = streamText(value); }

void PropertyMap::setInt64(const std::string& key, int64_t value) { entries_[key] = streamText(value); }

void PropertyMap::setUInt64(const std::string& key, uint64_t value) { entries_[key] = streamText(value); }

void PropertyMap::setDouble(const std::string& key, double value) { entries_[key] = streamText(value); }

void PropertyMap::setBool(const std::string& key, bool value) { entries_[key] = streamText(value); }

std::string PropertyMap::getString(const std::string& key, std::string fallback) const {
    if (const std::string* text = find(key)) {
        return *text;
    }
    return fallback;
}

int32_t PropertyMap::getInt(const std::string& key, int32_t fallback) const {
    const std::string* text = find(key);
    return text ? streamValue(*text, fallback) : fallback;
}

int64_t PropertyMap::getInt64(const std::string& key, int64_t fallback) const {
    const std::string* text = find(key);
    return text ? streamValue(*text, fallback) : fallback;
}

double PropertyMap::getDouble(const std::string& key, double fallback) const {
    const std::string* text = find(key);
    return text ? streamValue(*text, fallback) : fallback;
}

bool PropertyMap::getBool(const std::string& key, bool fallback) const {
    const std::string* text = find(key);
    return text ? streamValue(*text, fallback) : fallback;
}

bool PropertyMap::parseBool(const std::string& text) { return streamValue(text, false); }

const std::string* PropertyMap::find(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

PropertyMap::PrefixIterator PropertyMap::withPrefix(const std::string& prefix) const {
    // lower_bound may land on a key beyond the prefix: "camera" in a map of display keys gives the
    // first display key, which the constructor then turns into the end.
    return PrefixIterator(entries_, entries_.lower_bound(prefix), prefix);
}

std::string PropertyMap::toJson(bool formatted) const {
    hexrt::JsonValue document;
    for (const auto& [key, text] : entries_) {
        // An empty map never indexes the document, which therefore stays null.
        document[key.c_str()] = text.c_str();
    }
    return document.toString(formatted);
}

void PropertyMap::mergeJson(const std::string& json) {
    hexrt::JsonValue document;
    hexrt::Result result;
    document.fromString(json.c_str(), result);
    if (!document.isObject()) {
        return;
    }
    for (auto member = document.beginObject(); member != document.endObject(); member++) {
        const std::string& name = member->first;
        const hexrt::JsonValue& value = *member->second;
        if (value.isBoolean()) {
            setBool(name, value.boolean());
        }
        if (value.isNumber()) {
            // setDouble would keep 6 digits: 17179869184 would become "1.71799e+10", which
            // getInt64 reads as 1.
            setString(name, mergedNumberText(value.number()));
        }
        if (value.isString()) {
            setString(name, value.string());
        }
    }
}

} // namespace sysinf

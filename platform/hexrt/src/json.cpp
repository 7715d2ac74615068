#include "hexrt/json.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "hexrt/format.h"

namespace hexrt {

namespace {

const JsonValue& nullValue() {
    static const JsonValue value;
    return value;
}

const JsonValue::Members& noMembers() {
    static const JsonValue::Members members;
    return members;
}

} // namespace

JsonValue JsonValue::object() {
    JsonValue value;
    value.data_ = Members();
    return value;
}

JsonValue JsonValue::array() {
    JsonValue value;
    value.data_ = Array();
    return value;
}

const JsonValue& JsonValue::operator[](const char* key) const {
    if (const auto* members = std::get_if<Members>(&data_)) {
        for (const auto& member : *members) {
            if (member.first == key) {
                return member.second;
            }
        }
    }
    return nullValue();
}

JsonValue& JsonValue::operator[](const char* key) {
    Members& members = objectMembers();
    for (auto& member : members) {
        if (member.first == key) {
            return member.second;
        }
    }
    members.emplace_back(key, JsonValue());
    return members.back().second;
}

bool JsonValue::hasMember(const std::string& key) const {
    if (const auto* members = std::get_if<Members>(&data_)) {
        for (const auto& member : *members) {
            if (member.first == key) {
                return true;
            }
        }
    }
    return false;
}

bool JsonValue::erase(const std::string& key) {
    auto* members = std::get_if<Members>(&data_);
    if (!members) {
        return false;
    }
    for (auto it = members->begin(); it != members->end(); ++it) {
        if (it->first == key) {
            members->erase(it);
            return true;
        }
    }
    return false;
}

const JsonValue& JsonValue::element(std::size_t index) const {
    if (const auto* elements = std::get_if<Array>(&data_)) {
        if (index < elements->size()) {
            return (*elements)[index];
        }
    }
    return nullValue();
}

JsonValue& JsonValue::element(std::size_t index) {
    Array& elements = arrayElements();
    if (index >= elements.size()) {
        elements.resize(index + 1);
    }
    return elements[index];
}

std::size_t JsonValue::size() const {
    if (const auto* elements = std::get_if<Array>(&data_)) {
        return elements->size();
    }
    if (const auto* members = std::get_if<Members>(&data_)) {
        return members->size();
    }
    return 0;
}

void JsonValue::resize(std::size_t count) { arrayElements().resize(count); }

void JsonValue::push_back(const JsonValue& element) {
    // Copy first: `element` may live inside this array.
    JsonValue copy = element;
    arrayElements().push_back(std::move(copy));
}

const JsonValue::Members& JsonValue::members() const {
    if (const auto* members = std::get_if<Members>(&data_)) {
        return *members;
    }
    return noMembers();
}

JsonDetail::ObjectIterator JsonValue::beginObject() {
    auto* members = std::get_if<Members>(&data_);
    return members ? JsonDetail::ObjectIterator(members->begin()) : JsonDetail::ObjectIterator();
}

JsonDetail::ObjectIterator JsonValue::endObject() {
    auto* members = std::get_if<Members>(&data_);
    return members ? JsonDetail::ObjectIterator(members->end()) : JsonDetail::ObjectIterator();
}

JsonDetail::ConstObjectIterator JsonValue::beginObject() const { return JsonDetail::ConstObjectIterator(members().begin()); }

JsonDetail::ConstObjectIterator JsonValue::endObject() const { return JsonDetail::ConstObjectIterator(members().end()); }

JsonValue::Members& JsonValue::objectMembers() {
    if (!std::holds_alternative<Members>(data_)) {
        data_ = Members();
    }
    return std::get<Members>(data_);
}

JsonValue::Array& JsonValue::arrayElements() {
    if (!std::holds_alternative<Array>(data_)) {
        Array elements;
        data_ = std::move(elements);
    }
    return std::get<Array>(data_);
}

bool operator==(const JsonValue& a, const JsonValue& b) { return a.data_ == b.data_; }

// ---- writing ----

namespace {

void writeString(std::string& out, const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void writeNumber(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    out += numberText(number);
}

void newline(std::string& out, bool formatted, int depth) {
    if (formatted) {
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
    }
}

} // namespace

void JsonValue::toString(std::string& out, bool formatted) const {
    out.clear();
    // Iterative walk: a frame per open array or object.
    struct Frame {
        const JsonValue* value;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto writeScalarOrOpen = [&](const JsonValue& value) {
        switch (value.kind()) {
        case Kind::Null: out += "null"; break;
        case Kind::Boolean: out += value.boolean() ? "true" : "false"; break;
        case Kind::Number: writeNumber(out, value.number()); break;
        case Kind::String: writeString(out, value.text()); break;
        case Kind::Array:
            out += '[';
            stack.push_back({&value, 0});
            break;
        case Kind::Object:
            out += '{';
            stack.push_back({&value, 0});
            break;
        }
    };
    writeScalarOrOpen(*this);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const JsonValue& value = *frame.value;
        const int depth = static_cast<int>(stack.size());
        if (value.isArray()) {
            const Array& elements = std::get<Array>(value.data_);
            if (frame.next == elements.size()) {
                if (!elements.empty()) {
                    newline(out, formatted, depth - 1);
                }
                out += ']';
                stack.pop_back();
                continue;
            }
            if (frame.next > 0) {
                out += ',';
            }
            newline(out, formatted, depth);
            writeScalarOrOpen(elements[frame.next++]);
        } else {
            const Members& members = std::get<Members>(value.data_);
            if (frame.next == members.size()) {
                if (!members.empty()) {
                    newline(out, formatted, depth - 1);
                }
                out += '}';
                stack.pop_back();
                continue;
            }
            if (frame.next > 0) {
                out += ',';
            }
            newline(out, formatted, depth);
            const JsonDetail::Member& member = members[frame.next++];
            writeString(out, member.first);
            out += ": ";
            writeScalarOrOpen(member.second);
        }
    }
}

std::string JsonValue::toString(bool formatted) const {
    std::string out;
    toString(out, formatted);
    return out;
}

} // namespace hexrt

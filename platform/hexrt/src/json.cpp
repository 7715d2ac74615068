/*
 * Implements lookup, editing and writing of a JSON tree whose values hold their data in a variant.
 * Objects keep their members in insertion order and add a hash index of positions once they are
 * large enough. Const access never changes a value and answers a miss with a shared null, while
 * non-const access creates what was asked for, replacing data of another kind. Writing walks the
 * tree with its own stack and appends to a single string.
 */
#include "hexrt/json.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "hexrt/format.h"

namespace hexrt {

namespace {

// A static, so the reference returned for a miss stays valid after the lookup.
const JsonValue& nullValue() {
    static const JsonValue value;
    return value;
}

const JsonValue::Members& noMembers() {
    static const JsonValue::Members members;
    return members;
}

} // namespace

// ---- objects ----

namespace JsonDetail {

namespace {

// Below this many members a scan beats hashing.
constexpr std::size_t kIndexFrom = 16;

std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

} // namespace

// Returns the member count when the key is absent, so callers compare the result with
// members().size().
std::size_t Object::find(std::string_view key) const {
    if (slots_.empty()) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first == key) {
                return i;
            }
        }
        return members_.size();
    }
    // The slot count is a power of two, so the mask wraps the probe around the table. The table is
    // kept at most half full, so an empty slot always ends the search.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hashOf(key) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        if (entry == 0) {
            return members_.size();
        }
        // Entries hold the position plus one, because 0 marks an empty slot.
        if (members_[entry - 1].first == key) {
            return entry - 1;
        }
    }
}

// Does not check for duplicates, so the caller must have found the key absent. The 16th member
// builds a table of 64 slots, which serves up to 32 members; the 33rd no longer fits the half-full
// limit and causes a rebuild with 256.
JsonValue& Object::append(std::string_view key) {
    members_.emplace_back(std::string(key), JsonValue());
    if (!slots_.empty() && members_.size() * 2 <= slots_.size()) {
        index(members_.size() - 1);
    } else if (members_.size() >= kIndexFrom) {
        rebuildIndex();
    }
    return members_.back().second;
}

bool Object::erase(std::string_view key) {
    const std::size_t position = find(key);
    if (position == members_.size()) {
        return false;
    }
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(position));
    // Every member after the erased one has moved down by one, so the stored positions are stale.
    // This makes erasing linear in the size of the object.
    rebuildIndex();
    return true;
}

// Needs at least one free slot, or the probe would not end; append() and rebuildIndex() make sure
// of the room first.
void Object::index(std::size_t position) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashOf(members_[position].first) & mask;
    while (slots_[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<std::uint32_t>(position + 1);
}

void Object::rebuildIndex() {
    slots_.clear();
    // An empty table is what sends find() to the linear scan, so an object that shrinks below the
    // limit goes back to scanning.
    if (members_.size() < kIndexFrom) {
        slots_.shrink_to_fit();
        return;
    }
    // At least four slots per member, rounded up to a power of two: 16 members get 64 slots, 17
    // need 68 and get 128.
    std::size_t capacity = 64;
    while (capacity < members_.size() * 4) {
        capacity *= 2;
    }
    slots_.assign(capacity, 0);
    for (std::size_t i = 0; i < members_.size(); ++i) {
        index(i);
    }
}

// Members are compared in order, so objects with the same members inserted in a different order
// are unequal. The index only mirrors the members and is left out.
bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

} // namespace JsonDetail

JsonValue JsonValue::object() {
    JsonValue value;
    value.data_ = JsonDetail::Object();
    return value;
}

JsonValue JsonValue::array() {
    JsonValue value;
    value.data_ = Array();
    return value;
}

// A missing key and a value that is not an object both give null, so nested lookups can be chained
// without checks.
const JsonValue& JsonValue::operator[](const char* key) const {
    if (const auto* object = std::get_if<JsonDetail::Object>(&data_)) {
        const std::size_t position = object->find(key);
        if (position < object->members().size()) {
            return object->members()[position].second;
        }
    }
    return nullValue();
}

// Looking up a missing key inserts it with a null value. Use hasMember() or const access to test
// for a key without adding it.
JsonValue& JsonValue::operator[](const char* key) {
    JsonDetail::Object& object = objectData();
    const std::size_t position = object.find(key);
    if (position < object.members().size()) {
        return object.members()[position].second;
    }
    return object.append(key);
}

bool JsonValue::hasMember(const std::string& key) const {
    const auto* object = std::get_if<JsonDetail::Object>(&data_);
    return object && object->find(key) < object->members().size();
}

bool JsonValue::erase(const std::string& key) {
    auto* object = std::get_if<JsonDetail::Object>(&data_);
    return object && object->erase(key);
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
        // Fills the gap with nulls: index 3 on an empty array leaves four elements.
        elements.resize(index + 1);
    }
    return elements[index];
}

std::size_t JsonValue::size() const {
    if (const auto* elements = std::get_if<Array>(&data_)) {
        return elements->size();
    }
    if (const auto* object = std::get_if<JsonDetail::Object>(&data_)) {
        return object->members().size();
    }
    // Scalars count as empty, and so do strings, whatever their length.
    return 0;
}

void JsonValue::resize(std::size_t count) { arrayElements().resize(count); }

void JsonValue::push_back(const JsonValue& element) {
    // Copy first: `element` may live inside this array.
    JsonValue copy = element;
    arrayElements().push_back(std::move(copy));
}

// A value that is not an object gives one shared empty list, so the const begin and end, fetched
// in separate calls, still belong to the same range.
const JsonValue::Members& JsonValue::members() const {
    if (const auto* object = std::get_if<JsonDetail::Object>(&data_)) {
        return object->members();
    }
    return noMembers();
}

JsonDetail::ObjectIterator JsonValue::beginObject() {
    auto* object = std::get_if<JsonDetail::Object>(&data_);
    return object ? JsonDetail::ObjectIterator(object->members().begin()) : JsonDetail::ObjectIterator();
}

JsonDetail::ObjectIterator JsonValue::endObject() {
    auto* object = std::get_if<JsonDetail::Object>(&data_);
    return object ? JsonDetail::ObjectIterator(object->members().end()) : JsonDetail::ObjectIterator();
}

JsonDetail::ConstObjectIterator JsonValue::beginObject() const { return JsonDetail::ConstObjectIterator(members().begin()); }

JsonDetail::ConstObjectIterator JsonValue::endObject() const { return JsonDetail::ConstObjectIterator(members().end()); }

// Discards whatever the value held if it was not an object. arrayElements() does the same for
// arrays, so a call that edits can change the value's kind.
JsonDetail::Object& JsonValue::objectData() {
    if (!std::holds_alternative<JsonDetail::Object>(data_)) {
        data_ = JsonDetail::Object();
    }
    return std::get<JsonDetail::Object>(data_);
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
    // Runs that need no escape are appended whole.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // Bytes from 0x80 up need no escape, so UTF-8 text passes through unchanged.
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        // Flush the clean run before the escape, then start the next run just past this byte.
        out.append(run, p);
        run = p + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(run, end);
    out += '"';
}

void writeNumber(std::string& out, double number) {
    // JSON has no spelling for NaN or infinity, so they read back as null.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char buffer[kNumberTextSize];
    out.append(buffer, writeNumberText(number, buffer));
}

void newline(std::string& out, bool formatted, int depth) {
    if (formatted) {
        out += '\n';
        out.append(static_cast<std::size_t>(depth) * 4, ' ');
    }
}

} // namespace

// Replaces the contents of out. The explicit stack keeps deep nesting from using up the call
// stack. A colon is followed by a space in both modes, so the compact form of an array with 1 and
// an object is [1,{"a": 2}].
void JsonValue::toString(std::string& out, bool formatted) const {
    out.clear();
    // Iterative walk: a frame per open array or object.
    struct Frame {
        const JsonValue* value;
        std::size_t next;
    };
    std::vector<Frame> stack;
    // Writes a scalar whole, but for a container only the opening bracket; the pushed frame lets
    // the loop below write the contents and the closing bracket.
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
        // This reference dies when writeScalarOrOpen() pushes a frame and the vector reallocates,
        // so next is advanced before that call takes effect and frame is not touched after it.
        Frame& frame = stack.back();
        const JsonValue& value = *frame.value;
        const int depth = static_cast<int>(stack.size());
        if (value.isArray()) {
            const Array& elements = std::get<Array>(value.data_);
            if (frame.next == elements.size()) {
                // An empty container closes on the same line, as [] or {}, even when formatted.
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
            const Members& members = std::get<JsonDetail::Object>(value.data_).members();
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

#pragma once
// JSON values with value semantics. Objects keep their members in insertion order.
// Not synchronised: a value must not be used by two threads at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "hexrt/result.h"

namespace hexrt {

class JsonValue;

namespace JsonDetail {

using Member = std::pair<std::string, JsonValue>;
using Members = std::vector<Member>;

// An object's members in insertion order. Past a few members a hash index of positions sits
// beside them, so finding a member costs the same in an object of ten members or of a million.
class Object {
public:
    const Members& members() const { return members_; }
    Members& members() { return members_; }

    // Position of the member, or members().size() when there is none.
    std::size_t find(std::string_view key) const;
    // Appends a member without looking for an existing one of that name.
    JsonValue& append(std::string_view key);
    bool erase(std::string_view key);

    friend bool operator==(const Object& a, const Object& b);

private:
    void index(std::size_t position);
    void rebuildIndex();

    Members members_;
    // Open addressing over a power-of-two table; an entry is a position plus one, 0 is empty.
    std::vector<std::uint32_t> slots_;
};

// Walks an object's members in order; `->` gives the member's name and a pointer to its value.
template <typename Value, typename MemberIt>
class BasicObjectIterator {
public:
    using Item = std::pair<std::string, Value*>;

    BasicObjectIterator() = default;
    explicit BasicObjectIterator(MemberIt it) : it_(it) {}

    bool operator==(const BasicObjectIterator& other) const { return it_ == other.it_; }
    bool operator!=(const BasicObjectIterator& other) const { return it_ != other.it_; }
    BasicObjectIterator& operator++() { ++it_; return *this; }
    BasicObjectIterator operator++(int) { BasicObjectIterator old = *this; ++it_; return old; }
    const Item* operator->() const { current_ = Item(it_->first, &it_->second); return &current_; }
    const Item& operator*() const { return *operator->(); }

private:
    MemberIt it_{};
    mutable Item current_{};
};

using ObjectIterator = BasicObjectIterator<JsonValue, Members::iterator>;
using ConstObjectIterator = BasicObjectIterator<const JsonValue, Members::const_iterator>;

} // namespace JsonDetail

class JsonValue {
public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Members = JsonDetail::Members;

    JsonValue() = default;
    JsonValue(const std::string& text) : data_(text) {}
    JsonValue(std::string&& text) : data_(std::move(text)) {}
    JsonValue(const char* text) : data_(std::string(text ? text : "")) {}
    JsonValue(bool flag) : data_(flag) {}
    JsonValue(double number) : data_(number) {}
    template <typename T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>, int> = 0>
    JsonValue(T number) : data_(static_cast<double>(number)) {}

    JsonValue(const JsonValue&) = default;
    JsonValue(JsonValue&&) noexcept = default;
    JsonValue& operator=(const JsonValue&) = default;
    JsonValue& operator=(JsonValue&&) noexcept = default;
    ~JsonValue() = default;

    // An empty object `{}` and an empty array `[]`.
    static JsonValue object();
    static JsonValue array();

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // Reads of the held value; call only after the matching kind test.
    bool boolean() const { return std::get<bool>(data_); }
    double number() const { return std::get<double>(data_); }
    const char* string() const { return std::get<std::string>(data_).c_str(); }
    const std::string& text() const { return std::get<std::string>(data_); }

    // Reads that fall back to the default when the value is null or of another kind.
    bool booleanD(bool fallback) const { return isBoolean() ? boolean() : fallback; }
    double numberD(double fallback) const { return isNumber() ? number() : fallback; }
    const char* stringD(const char* fallback) const { return isString() ? string() : fallback; }

    // Member access. The const form never inserts and gives null for a missing member or a
    // non-object; the changeable form adds a missing member as null and turns null into an object.
    const JsonValue& operator[](const char* key) const;
    const JsonValue& operator[](const std::string& key) const { return (*this)[key.c_str()]; }
    JsonValue& operator[](const char* key);
    JsonValue& operator[](const std::string& key) { return (*this)[key.c_str()]; }
    bool hasMember(const std::string& key) const;
    bool erase(const std::string& key);

    // Element access. The const form gives null past the end; the changeable form turns null into
    // an array and grows it to reach the index.
    template <typename I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    const JsonValue& operator[](I index) const { return element(static_cast<std::size_t>(index)); }
    template <typename I, std::enable_if_t<std::is_integral_v<I>, int> = 0>
    JsonValue& operator[](I index) { return element(static_cast<std::size_t>(index)); }

    // Element count of an array, member count of an object, 0 otherwise.
    std::size_t size() const;
    // Makes the value an array of `count` elements, keeping the existing ones.
    void resize(std::size_t count);
    // Appends a copy; null becomes an array.
    void push_back(const JsonValue& element);

    const Members& members() const;
    JsonDetail::ObjectIterator beginObject();
    JsonDetail::ObjectIterator endObject();
    JsonDetail::ConstObjectIterator beginObject() const;
    JsonDetail::ConstObjectIterator endObject() const;

    // Parses the whole text into this value. On failure the value is null, the result carries the
    // message (line, column and cause) and false is returned; a throwing result throws instead.
    bool fromString(const char* text, Result& result);
    bool fromString(const std::string& text, Result& result) { return fromString(text.c_str(), result); }

    // Compact form: `{"key": value,"next": [1,2]}` - one blank after each colon, none elsewhere.
    // Formatted form: indented by four blanks per level. Numbers that are integral are written
    // without a fraction, others in the shortest text that reads back to the same double;
    // NaN and infinities are written as null.
    void toString(std::string& out, bool formatted) const;
    std::string toString(bool formatted = false) const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    const JsonValue& element(std::size_t index) const;
    JsonValue& element(std::size_t index);
    JsonDetail::Object& objectData();
    Array& arrayElements();

    std::variant<std::monostate, bool, double, std::string, Array, JsonDetail::Object> data_;
};

} // namespace hexrt

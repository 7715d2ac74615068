// Parsing through nlohmann-json's event interface straight into JsonValue, without its DOM.
#include <cstring>
#include <nlohmann/json.hpp>

#include "hexrt/json.h"

namespace hexrt {

namespace {

// 1000 open levels are accepted; opening one more fails the parse.
constexpr std::size_t kMaxDepth = 1000;

// Receives the parser's events and builds the tree in place, with stack_ pointing at the open
// containers, innermost last. Only the innermost one grows, so the containers holding the others
// do not move their elements and the pointers stay valid until close() pops them.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit Builder(JsonValue& root) : root_(root) {}

    bool null() override { return put(JsonValue()); }
    bool boolean(bool value) override { return put(JsonValue(value)); }
    // Numbers are all kept as double, so integers beyond 2^53 can be rounded: 9007199254740993
    // becomes 9007199254740992.
    bool number_integer(number_integer_t value) override { return put(JsonValue(static_cast<double>(value))); }
    bool number_unsigned(number_unsigned_t value) override { return put(JsonValue(static_cast<double>(value))); }
    bool number_float(number_float_t value, const string_t&) override { return put(JsonValue(value)); }
    bool string(string_t& value) override { return put(JsonValue(std::move(value))); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) override { return open(false); }
    bool key(string_t& name) override {
        // Held until the value's event arrives. A nested object may overwrite it, because its own
        // slot was already taken in open().
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(true); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        std::string what = error.what();
        // Drop the library's "[json.exception.parse_error.101] " tag; keep where and why.
        if (auto tagEnd = what.find("] "); !what.empty() && what[0] == '[' && tagEnd != std::string::npos) {
            what.erase(0, tagEnd + 2);
        }
        return fail(what);
    }

    const std::string& message() const { return message_; }

private:
    JsonValue& slot() {
        if (stack_.empty()) {
            return root_;
        }
        JsonValue& parent = *stack_.back();
        if (parent.isArray()) {
            // Indexing one past the end grows the array by one element, which the caller then
            // fills.
            return parent[parent.size()];
        }
        // A repeated key finds the member already there, so the last value wins.
        return parent[key_];
    }

    bool put(JsonValue&& value) {
        slot() = std::move(value);
        return true;
    }

    bool open(bool isArray) {
        if (stack_.size() >= kMaxDepth) {
            return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        JsonValue& value = slot();
        value = isArray ? JsonValue::array() : JsonValue::object();
        stack_.push_back(&value);
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    bool fail(std::string message) {
        message_ = std::move(message);
        // Returning false from an event tells the parser to stop.
        return false;
    }

    JsonValue& root_;
    std::vector<JsonValue*> stack_;
    std::string key_;
    std::string message_;
};

} // namespace

bool JsonValue::fromString(const char* text, Result& result) {
    *this = JsonValue();
    // Built apart from this value, so a failed parse leaves null here and not half a tree.
    JsonValue parsed;
    Builder builder(parsed);
    // Null text is parsed as empty text, which is an error.
    const char* begin = text ? text : "";
    const bool ok = nlohmann::json::sax_parse(begin, begin + std::strlen(begin), &builder);
    if (!ok) {
        result.setError(builder.message().empty() ? "invalid JSON text" : builder.message());
        return false;
    }
    *this = std::move(parsed);
    // The throwing result is shared between threads, so it must not be written even on success.
    if (!result.isThrowing()) {
        result.clear();
    }
    return true;
}

} // namespace hexrt

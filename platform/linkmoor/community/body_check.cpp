/*
 * Feeds the body to nlohmann's SAX parser, which reports events and builds no document.
 * BodyChecker counts values and nesting from those events and ends the parse by returning false,
 * having noted the fault. checkBody reads that fault once the parser has returned.
 */
#include "body_check.h"

#include <nlohmann/json.hpp>

namespace community {

namespace {

class BodyChecker : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit BodyChecker(const BodyLimits& limits) : limits_(limits) {}

    BodyFault fault() const { return fault_; }

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t& text) override { return value() && isFreeOfNul(text); }
    bool binary(binary_t&) override { return fail(BodyFault::NotJson); }
    bool key(string_t& name) override { return isFreeOfNul(name); }
    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return fail(BodyFault::NotJson);
    }

private:
    // The value that reaches the limit still passes. With maxValues 3, [1,2] counts the array and
    // two elements and is accepted, while [1,2,3] stops at its last element.
    bool value() { return ++values_ <= limits_.maxValues || fail(BodyFault::TooManyValues); }
    // The value count is tested first, so a container past both limits is reported as
    // TooManyValues.
    bool open() { return value() && (++depth_ <= limits_.maxDepth || fail(BodyFault::TooDeep)); }
    bool close() {
        --depth_;
        return true;
    }
    bool isFreeOfNul(const string_t& text) { return text.find('\0') == string_t::npos || fail(BodyFault::HoldsNul); }
    bool fail(BodyFault fault) {
        fault_ = fault;
        return false;
    }

    const BodyLimits& limits_;
    std::size_t values_ = 0;
    std::size_t depth_ = 0;
    BodyFault fault_ = BodyFault::None;
};

} // namespace

BodyFault checkBody(std::string_view text, const BodyLimits& limits) {
    BodyChecker checker(limits);
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &checker)) {
        return BodyFault::None;
    }
    // A parse that failed without a noted fault must not come back as None, which means
    // acceptance.
    return checker.fault() == BodyFault::None ? BodyFault::NotJson : checker.fault();
}

} // namespace community

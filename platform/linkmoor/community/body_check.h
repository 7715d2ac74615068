#pragma once
// Checks a request body before it is parsed into values: JSON at all, no NUL in any text or member
// name, and no more values or nesting than a request may carry. The count stops the parse at the
// first value past the limit, so a hostile body costs no more than a permitted one.

#include <cstddef>
#include <string_view>

namespace community {

struct BodyLimits {
    std::size_t maxValues = 10000; // every value, members' and elements' included
    std::size_t maxDepth = 32;     // arrays and objects inside one another
};

enum class BodyFault {
    None,
    NotJson,
    HoldsNul, // a text or member name holds U+0000
    TooManyValues,
    TooDeep,
};

BodyFault checkBody(std::string_view text, const BodyLimits& limits);

} // namespace community

#pragma once
// The WQL subset the layer answers: SELECT, FROM and a WHERE of LIKE and = tests joined by OR
// and AND (AND binds closer).

#include <optional>
#include <string>
#include <vector>

#include "wmi/object.h"

namespace wmi::wql {

struct Condition {
    std::string property;
    bool isLike = false;
    std::string value;
};

struct Query {
    // Empty for "*".
    std::vector<std::string> properties;
    std::string className;
    // Alternatives, each a list of conditions that must all hold; empty matches every object.
    std::vector<std::vector<Condition>> where;

    bool matches(const Object& object) const;
};

// None when the text is not a query of this subset.
std::optional<Query> parse(const std::string& text);

// LIKE pattern match: '%' any run, '_' one character, letters without regard to case.
bool like(const std::string& text, const std::string& pattern);

} // namespace wmi::wql

#pragma once
// One management object (one row of a query): named properties in class order.

#include <string>
#include <utility>
#include <vector>

#include "wmi/status.h"
#include "wmi/variant.h"

namespace wmi {

class Object {
public:
    using Property = std::pair<std::string, Variant>;

    // Adds or replaces a property.
    void set(const std::string& name, Variant value);

    // WBEM_S_NO_ERROR and the value, or WBEM_E_NOT_FOUND with `out` unchanged. Names match
    // without regard to case.
    Status get(const std::string& name, Variant& out) const;
    bool has(const std::string& name) const;

    // Every property in order, system properties ("__CLASS") first.
    const std::vector<Property>& properties() const { return properties_; }

private:
    std::vector<Property> properties_;
};

} // namespace wmi

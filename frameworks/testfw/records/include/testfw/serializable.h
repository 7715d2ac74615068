#pragma once
// Base of the test framework records: each record reads itself from and writes itself to JSON.
// Records carry no synchronisation; pass them between threads by copy or move.

#include <string>

#include "hexrt/json.h"

namespace tfw {

class Serializable {
public:
    virtual ~Serializable() = default;

    // Fills the record from `value`; throws std::runtime_error (or std::out_of_range) on a bad
    // required member. There is no rollback: members read before the failure keep their values.
    virtual void fromJSON(const hexrt::JsonValue& value) = 0;
    virtual hexrt::JsonValue toJSON() const = 0;

    // Parses `text` and reads the record from it. Returns false on a syntax error or a failed read,
    // assigning the failure's text to `*error` when `error` is not null. Never throws.
    bool fromJSONString(const std::string& text, std::string* error = nullptr);

    // The record as JSON text; with `formatted` false every key is followed by ": ".
    std::string toJSONString(bool formatted) const;

protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable(Serializable&&) = default;
    Serializable& operator=(const Serializable&) = default;
    Serializable& operator=(Serializable&&) = default;
};

} // namespace tfw

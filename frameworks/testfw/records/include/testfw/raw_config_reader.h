#pragma once
// Typed reads of a test description's raw_config, for the harnesses' tables of settings. A read
// with a fallback answers it when the key is absent or holds another JSON kind; a required read
// throws std::runtime_error "'<key>' not set or invalid type" instead. Numbers are JSON doubles:
// integers take them truncated toward zero and floats rounded to single precision, both held to
// their type's range.

#include <cstdint>
#include <string>

namespace tfw {

class Descriptor;

class RawConfigReader {
public:
    // Borrows `descriptor`, which must outlive the reader.
    explicit RawConfigReader(const Descriptor& descriptor) : descriptor_(descriptor) {}

    int32_t Int(const std::string& key, int32_t fallback) const;
    int32_t RequiredInt(const std::string& key) const;
    float Float(const std::string& key, float fallback) const;
    bool Bool(const std::string& key, bool fallback) const;
    std::string Text(const std::string& key, const std::string& fallback = std::string()) const;
    std::string RequiredText(const std::string& key) const;

private:
    const Descriptor& descriptor_;
};

} // namespace tfw

#pragma once
// A temporary folder laid out like a system root, removed with the object.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "wmi/sources.h"

namespace wmi::test {

class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    // Writes a file below the root, creating its folders.
    void write(const std::string& relative, const std::string& content);
    void writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes);
    void folder(const std::string& relative);

    Sources sources(const std::string& machine = "x86_64") const { return {root_, machine}; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

// A 128-byte EDID block whose second display descriptor carries `name` (none when empty).
std::vector<uint8_t> edidWithName(const std::string& name);

} // namespace wmi::test

/*
 * Builds a throwaway system root on disk for tests, and an EDID block to put in it. The
 * constructor makes the folder, the write calls fill it by relative path and create parents as
 * needed, and the destructor removes the whole tree.
 */
#include "wmi/testing/fixture_tree.h"

#include <fstream>
#include <stdexcept>
#include <stdlib.h>

namespace wmi::test {

FixtureTree::FixtureTree()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "wmi-fixture-XXXXXX").string();
    // mkdtemp replaces the six X inside pattern itself, so the final path is known only after the
    // call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // Locator::create accepts a root only when it has a proc or sys folder.
    folder("proc");
    folder("sys");
}

FixtureTree::~FixtureTree()
{
    // Without an error_code remove_all could throw, which in a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void FixtureTree::write(const std::string& relative, const std::string& content)
{
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

void FixtureTree::writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    const auto path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void FixtureTree::folder(const std::string& relative)
{
    std::filesystem::create_directories(root_ / relative);
}

std::vector<uint8_t> edidWithName(const std::string& name)
{
    std::vector<uint8_t> edid(128, 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), edid.begin());
    // A detailed timing first, so the name sits in the second descriptor.
    edid[54] = 0x01;
    edid[55] = 0x1D;
    if (!name.empty()) {
        // Descriptors start at byte 54 and take 18 bytes each, so the second one is at 72.
        uint8_t* d = edid.data() + 72;
        d[3] = 0xFC;
        // The text field has 13 bytes: "Panel One" takes 9, then come one line feed and three
        // spaces; a longer name is cut at 13.
        for (size_t i = 0; i < 13; ++i)
            d[5 + i] = i < name.size() ? static_cast<uint8_t>(name[i]) : (i == name.size() ? 0x0A : 0x20);
    }
    return edid;
}

} // namespace wmi::test

/*
 * Owns a uniquely named folder: the constructor makes it, Write fills it and the destructor
 * removes it with its contents.
 */
#include "qxc/testing/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace QXC::Testing {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxc_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so path_ can be taken from the pattern only
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // With an error code, file system errors do not throw out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempFolder::Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace QXC::Testing

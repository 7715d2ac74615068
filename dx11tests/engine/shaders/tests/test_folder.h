/*
 * Gives a test a directory of its own to fill with files, creating parent folders as needed.
 */
#pragma once
// A private folder below the system's temporary folder, removed with the object.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TestFolder {
public:
    TestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dx11_shaders_XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer.
        path_ = mkdtemp(pattern.data());
    }
    ~TestFolder() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, as a destructor must.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string root() const { return path_.string() + "/"; }

    void write(const std::string& relative, const std::string& contents) const {
        const std::filesystem::path file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
    }

private:
    std::filesystem::path path_;
};

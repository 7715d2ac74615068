#pragma once
// Test support: a fresh private folder below the system's temporary folder, removed with the
// object. Unlike DataFolder it leaves the file roots alone.

#include <filesystem>
#include <string>

namespace QXC::Testing {

class TempFolder {
public:
    // Throws std::runtime_error when the folder cannot be made.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder with a trailing '/', as the file roots store it.
    std::string Root() const { return path_.string() + "/"; }
    // Writes the bytes to the relative path, creating folders; throws std::runtime_error on failure.
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace QXC::Testing

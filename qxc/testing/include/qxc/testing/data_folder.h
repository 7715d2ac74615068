#pragma once
// Test support: a fresh folder below the system's temporary folder that is the working
// directory of the file roots (data paths cleared) while the object lives; removed afterwards.

#include <filesystem>
#include <string>

namespace QXC::Testing {

class DataFolder {
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes the bytes to the relative path, creating folders.
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

} // namespace QXC::Testing

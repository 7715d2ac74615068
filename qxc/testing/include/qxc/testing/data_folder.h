#pragma once
// Test support: a fresh folder below the system's temporary folder that is the working
// directory of the file roots (data paths cleared) while the object lives; removed afterwards.

#include <filesystem>
#include <string>

#include "qxc/testing/temp_folder.h"

namespace QXC::Testing {

class DataFolder {
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_.Path(); }
    // Writes the bytes to the relative path, creating folders.
    void Write(const std::string& relative, const std::string& bytes) const { folder_.Write(relative, bytes); }

private:
    TempFolder folder_;
};

} // namespace QXC::Testing

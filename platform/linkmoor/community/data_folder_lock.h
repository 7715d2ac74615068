#pragma once
// Keeps a second service from using the same data folder: an exclusive lock on
// "<folder>/community.lock", held for the life of the object.

#include <string>

namespace community {

class DataFolderLock {
public:
    // Throws std::runtime_error when another process holds the lock or the file cannot be opened.
    explicit DataFolderLock(const std::string& dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    int descriptor_ = -1;
};

} // namespace community

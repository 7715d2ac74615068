#pragma once
// Exceptions of the file layer and the parameter loader. Thrown by value, caught as IOException.

#include <exception>
#include <string>

namespace QXC {

class IOException : public std::exception {
public:
    explicit IOException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A file could not be opened.
class FileNotExistsException : public IOException {
public:
    explicit FileNotExistsException(const std::string& path)
        : IOException("The file does not exist=" + path) {}
};

// The memory copy of a file could not be allocated.
class FileNotEnoughtMemory : public IOException {
public:
    explicit FileNotEnoughtMemory(const std::string& message) : IOException(message) {}
};

// A data-path search produced an empty directory.
class FileNotValidWorkingDirectoryException : public IOException {
public:
    explicit FileNotValidWorkingDirectoryException(const std::string& path)
        : IOException("Invalid working directory: " + path) {}
};

} // namespace QXC

#pragma once

#include <cstddef>
#include <filesystem>

namespace filemirror {

// A file written with plain system calls: every block goes straight to the kernel, without a
// second buffer. Never follows a symbolic link at `path`. Errors are filesystem_error.
class OutputFile {
public:
    OutputFile(const std::filesystem::path& path, bool append);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, std::size_t size);
    void close();

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
};

} // namespace filemirror

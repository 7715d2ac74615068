/*
 * Holds one descriptor from open to close and turns failed system calls into exceptions that carry
 * errno. A caller that must know whether closing worked has to call close() itself, because the
 * destructor drops that result.
 */
#include "output_file.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace filemirror {

namespace {

// Reads errno, so it has to follow the failed call directly.
[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

} // namespace

OutputFile::OutputFile(const fs::path& path, bool append) : path_(path) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    descriptor_ = ::open(path.c_str(), flags, 0666);
    if (descriptor_ < 0) {
        fail("cannot open for writing", path);
    }
}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

void OutputFile::write(const char* data, std::size_t size) {
    // The kernel may take less than asked: if 60 of 100 bytes are written, the next round starts
    // at byte 60 with 40 left.
    while (size > 0) {
        const ssize_t written = ::write(descriptor_, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", path_);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void OutputFile::close() {
    const int descriptor = descriptor_;
    // Given up before closing, so that the destructor cannot close the same number again when this
    // close fails and throws.
    descriptor_ = -1;
    if (descriptor >= 0 && ::close(descriptor) != 0) {
        fail("cannot close", path_);
    }
}

} // namespace filemirror

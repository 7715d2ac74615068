#pragma once

#include <exception>
#include <string>

namespace filemirror::detail {

// A file of a stream batch whose content does not match the manifest's MD5.
class ChecksumError : public std::exception {
public:
    ChecksumError(const std::string& expected, const std::string& computed, const std::string& path)
        : message_("checksum error: " + path + " md5: " + computed + " expected: " + expected) {}

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace filemirror::detail

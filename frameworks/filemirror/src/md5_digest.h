#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;

namespace filemirror {

// An incremental MD5 over OpenSSL's implementation; one per mirror, reset before each file.
class Md5Digest {
public:
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void reset();
    void update(const char* data, std::size_t size);
    // Lowercase hexadecimal digest of the bytes since the last reset; resets afterwards.
    std::string finishHex();

private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

} // namespace filemirror

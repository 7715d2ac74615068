/*
 * Computes MD5 through OpenSSL's EVP calls on one reusable context, throwing when a call fails;
 * the context is ready for bytes from construction on and again after each digest.
 */
#include "md5_digest.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace filemirror {

void Md5Digest::ContextDeleter::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

Md5Digest::Md5Digest() : context_(EVP_MD_CTX_new()) {
    if (!context_) {
        throw std::runtime_error("cannot create an MD5 context");
    }
    reset();
}

Md5Digest::~Md5Digest() = default;

void Md5Digest::reset() {
    if (EVP_DigestInit_ex(context_.get(), EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("cannot start an MD5 digest");
    }
}

void Md5Digest::update(const char* data, std::size_t size) {
    if (size > 0 && EVP_DigestUpdate(context_.get(), data, size) != 1) {
        throw std::runtime_error("MD5 update failed");
    }
}

std::string Md5Digest::finishHex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest, &length) != 1) {
        throw std::runtime_error("MD5 final failed");
    }
    // A finalised context takes no more bytes until it is initialised again; with this, the next
    // `update` begins a new digest.
    reset();
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: the byte 0x4f becomes "4f".
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0f];
    }
    return text;
}

} // namespace filemirror

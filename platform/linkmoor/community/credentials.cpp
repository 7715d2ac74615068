/*
 * Turns passwords and session tokens into hexadecimal text that can be stored and checked later.
 * Hashing draws a salt, derives a key from it and the password, and returns both with the
 * iteration count; verifying decodes that record and repeats the derivation with the same inputs.
 * Failures in OpenSSL are thrown, while a malformed record simply fails to verify.
 */
#include "credentials.h"

#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace community {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

std::string toHex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: byte 0xa7 becomes "a7".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// Reverses toHex and accepts only its lowercase digits. Odd length or a foreign character gives an
// empty vector, which verifyPassword rejects.
std::vector<unsigned char> fromHex(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<unsigned char> bytes;
    if (text.size() % 2 != 0) {
        return bytes;
    }
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0) {
            return {};
        }
        // For "a7" this is 10 * 16 + 7 = 167.
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return bytes;
}

std::vector<unsigned char> randomBytes(int count) {
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
    // Without this check a failure could pass off the zero-filled buffer as random.
    if (RAND_bytes(bytes.data(), count) != 1) {
        throw std::runtime_error("no random bytes available");
    }
    return bytes;
}

std::vector<unsigned char> derive(const std::string& password, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> hash(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), kHashBytes, hash.data()) != 1) {
        throw std::runtime_error("password derivation failed");
    }
    return hash;
}

} // namespace

PasswordHash hashPassword(const std::string& password, int iterations) {
    const std::vector<unsigned char> salt = randomBytes(kSaltBytes);
    const std::vector<unsigned char> hash = derive(password, salt, iterations);
    return PasswordHash{toHex(salt.data(), salt.size()), toHex(hash.data(), hash.size()), iterations};
}

bool verifyPassword(const std::string& password, const PasswordHash& stored) {
    const std::vector<unsigned char> salt = fromHex(stored.saltHex);
    const std::vector<unsigned char> expected = fromHex(stored.hashHex);
    // The length check also keeps the comparison below within both 32-byte buffers.
    if (salt.empty() || expected.size() != static_cast<std::size_t>(kHashBytes) || stored.iterations < 1) {
        return false;
    }
    // The record's own count is used, so hashes made with a different setting still verify.
    const std::vector<unsigned char> actual = derive(password, salt, stored.iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
}

std::string newSessionToken() {
    const std::vector<unsigned char> bytes = randomBytes(32);
    return toHex(bytes.data(), bytes.size());
}

// Unsalted, so the same token always gives the same digest and can be found by it.
std::string tokenDigest(const std::string& token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("digest failed");
    }
    // OpenSSL sets the length to 32 for SHA-256, giving 64 characters.
    return toHex(digest, length);
}

} // namespace community

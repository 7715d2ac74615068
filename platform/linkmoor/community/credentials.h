#pragma once
// Password hashes (salted PBKDF2-HMAC-SHA256), session tokens and their digests.

#include <string>

namespace community {

struct PasswordHash {
    std::string saltHex;
    std::string hashHex;
    int iterations = 0;
};

// A new random salt for every call.
PasswordHash hashPassword(const std::string& password, int iterations);
// Compares in constant time.
bool verifyPassword(const std::string& password, const PasswordHash& stored);

// 32 random bytes as hexadecimal text.
std::string newSessionToken();
// What the store keeps of a token: its SHA-256 as hexadecimal text.
std::string tokenDigest(const std::string& token);

} // namespace community

/*
 * Decides which account data is acceptable and words the reasons for a refused registration. The
 * checks look only at the text they are given, while dummyHash keeps one hash between calls behind
 * a mutex.
 */
#include "account_rules.h"

#include <mutex>

namespace community {

bool isValidUserName(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (char c : name) {
        const bool isAllowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '.' || c == '_' || c == '-';
        if (!isAllowed) {
            return false;
        }
    }
    return true;
}

bool isValidPassword(const std::string& password) {
    return password.size() >= 8 && password.size() <= 1024;
}

bool isValidEmail(const std::string& email) {
    if (email.size() > 254) {
        return false;
    }
    // Unsigned, because bytes above 127 could be negative as plain char and would then be refused
    // as control characters.
    for (unsigned char c : email) {
        if (c <= ' ' || c == 127) {
            return false;
        }
    }
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) {
        return false;
    }
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string::npos && dot > 0 && domain.back() != '.';
}

std::string registrationMessage(int code) {
    std::string text;
    auto add = [&text](const char* part) {
        text += text.empty() ? "" : " ";
        text += part;
    };
    // Bits add up, so code 17 gives the first and the last sentence, joined by a blank.
    if (code & 1) add("The user name or password is not valid.");
    if (code & 4) add("The user name is taken.");
    if (code & 8) add("The e-mail address is already registered.");
    if (code & 16) add("The e-mail address is not valid.");
    return text;
}

const PasswordHash& dummyHash(int iterations) {
    static std::mutex mutex;
    static PasswordHash hash;
    std::lock_guard lock(mutex);
    // Derives the hash again only when the iteration count changes, since a derivation is slow by
    // design.
    if (hash.iterations != iterations) {
        hash = hashPassword("no such user", iterations);
    }
    return hash;
}

} // namespace community

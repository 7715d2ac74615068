#pragma once
// What the service accepts as user names, passwords and e-mail addresses.

#include <string>

#include "credentials.h"

namespace community {

// 1 to 64 letters, digits, '.', '_' or '-'.
bool isValidUserName(const std::string& name);
// 8 to 1024 bytes.
bool isValidPassword(const std::string& password);
// One '@' between a non-empty local part and a domain with a dot; no blanks or control characters.
bool isValidEmail(const std::string& email);

// The message for a registration that failed with the status bits `code`.
std::string registrationMessage(int code);

// A fixed hash to verify against when the user is unknown, so both cases take as long.
const PasswordHash& dummyHash(int iterations);

} // namespace community

#pragma once

#include <string>

namespace filemirror {

// A URL path for an HTTP request line from the exact bytes of a path: "/" and the unreserved
// characters (letters, digits, "-", ".", "_", "~") stay, every other byte, "%" included,
// becomes "%XX". Never decodes, so a name that looks encoded is requested as it is spelled.
std::string percentEncodePath(const std::string& bytes);

} // namespace filemirror

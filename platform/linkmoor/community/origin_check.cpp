/*
 * Compares a header's host, without its port and in lower case, with three fixed loopback
 * spellings; no name is resolved.
 */
#include "origin_check.h"

#include <algorithm>
#include <cctype>

namespace community {

bool isLoopbackHost(const std::string& host) {
    std::string name = host;
    const std::size_t colon = host.rfind(':');
    // In "[::1]" a bracket follows the last colon, so it starts no port; in "[::1]:8080" none
    // does, and "8080" is checked as one.
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
            return false;
        }
        name = host.substr(0, colon);
    }
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

bool isLoopbackOrigin(const std::string& origin) {
    const std::string scheme = "http://";
    return origin.compare(0, scheme.size(), scheme) == 0 && isLoopbackHost(origin.substr(scheme.size()));
}

} // namespace community

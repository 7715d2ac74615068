#pragma once
// Which Host and Origin headers name this machine.

#include <string>

namespace community {

// "127.0.0.1", "localhost" or "[::1]", each with an optional ":<port>".
bool isLoopbackHost(const std::string& host);
// "http://" followed by a loopback host.
bool isLoopbackOrigin(const std::string& origin);

} // namespace community

#pragma once
// Where the community service is and how long to wait for it.

#include <string>

namespace linkmoor {

struct ClientSettings {
    std::string serviceUrl = "http://127.0.0.1:47110";
    int timeoutMs = 10000;
};

// Reads "<folder>/linkmoor.json" when it exists ({"service_url": "...", "timeout_ms": n}), then lets
// the environment variable LINKMOOR_SERVICE_URL override the address. False with `error` set
// when the file cannot be read, does not parse, or names a value that cannot be used.
bool loadClientSettings(const std::string& folder, ClientSettings& settings, std::string& error);

} // namespace linkmoor

#pragma once
// Behaviour of the community service, read from a JSON file at start.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hexrt/json.h"

namespace community {

struct CommunityConfig {
    std::string message;                // handshake message, may be empty
    std::string messageTimestamp;       // its time stamp, may be empty
    std::vector<std::string> hosts;     // test-data sources; empty: this service's own mirror
    std::string minimumVersion;         // versions below it are outdated; empty: none is
    bool refuseTestBegin = false;
    bool refuseTestEnd = false;
    hexrt::JsonValue deviceProperties = hexrt::JsonValue::object();  // merged into the device's record
    int passwordIterations = 200000;    // PBKDF2 rounds for new password hashes
    std::int64_t sessionLifetimeSeconds = 30 * 24 * 3600;  // a session ends this long after its login
    // The connection deadlines when the file sets them (ConnectionLimits has the defaults).
    std::optional<std::chrono::milliseconds> requestDeadline;
    std::optional<std::chrono::milliseconds> keepAliveIdle;
};

// Reads the file; throws std::runtime_error with the reason when it cannot be read or used.
// Keys: "message", "message_timestamp", "hosts" (array of texts), "minimum_version",
// "refuse_test_begin", "refuse_test_end", "device_properties" (object), "password_iterations",
// "session_lifetime_seconds", "request_deadline_ms", "keep_alive_idle_ms".
CommunityConfig loadCommunityConfig(const std::string& path);

// Dotted version comparison by number ("5.0.10" > "5.0.9"); missing parts count as 0.
bool isVersionBelow(const std::string& version, const std::string& minimum);

} // namespace community

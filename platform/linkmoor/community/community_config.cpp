/*
 * Loads the service's settings from a JSON file and compares dotted version numbers. Loading
 * begins with a default CommunityConfig and replaces its fields key by key. A value that fails its
 * check throws, so the caller gets a finished configuration or none at all. The two connection
 * deadlines stay unset when their keys are absent, which leaves the choice to the caller.
 */
#include "community_config.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace community {

namespace {

// Each part is read up to its first character that is not a digit, so "5.0rc1.2" gives 5, 0, 2. A
// part without leading digits counts as 0, and an empty text gives no parts.
std::vector<long> versionParts(const std::string& version) {
    std::vector<long> parts;
    std::istringstream in(version);
    std::string part;
    while (std::getline(in, part, '.')) {
        long number = 0;
        for (char c : part) {
            if (c < '0' || c > '9') {
                break;
            }
            number = number * 10 + (c - '0');
            // Drops the remaining digits of an overlong part, so the number stays bounded however
            // long the text is.
            if (number > 1000000000L) {
                break;
            }
        }
        parts.push_back(number);
    }
    return parts;
}

// A connection deadline of the file: 100 ms to one hour; none when the key is absent.
std::optional<std::chrono::milliseconds> deadlineOf(const hexrt::JsonValue& json, const char* key) {
    const hexrt::JsonValue& value = json[key];
    if (value.isNull()) {
        return std::nullopt;
    }
    const double ms = value.numberD(-1);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // fallback -1 also lies outside the range.
    if (!(ms >= 100 && ms <= 3600000)) {
        throw std::runtime_error("\"" + std::string(key) + "\" must lie between 100 and 3600000");
    }
    return std::chrono::milliseconds(static_cast<std::int64_t>(ms));
}

} // namespace

// The first differing part decides, and equal versions are not below each other: "5.0" against
// "5.0.0" gives false. An empty minimum compares as zeros, so no version is below it.
bool isVersionBelow(const std::string& version, const std::string& minimum) {
    const std::vector<long> a = versionParts(version);
    const std::vector<long> b = versionParts(minimum);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const long x = i < a.size() ? a[i] : 0;
        const long y = i < b.size() ? b[i] : 0;
        if (x != y) {
            return x < y;
        }
    }
    return false;
}

CommunityConfig loadCommunityConfig(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the configuration " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    hexrt::JsonValue json;
    hexrt::Result result;
    if (!json.fromString(text.str(), result) || !json.isObject()) {
        throw std::runtime_error("the configuration " + path + " is not a JSON object: " + result.what());
    }

    CommunityConfig config;
    config.message = json["message"].stringD("");
    config.messageTimestamp = json["message_timestamp"].stringD("");
    const hexrt::JsonValue& hosts = json["hosts"];
    if (!hosts.isNull() && !hosts.isArray()) {
        throw std::runtime_error("\"hosts\" must be an array of texts");
    }
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (!hosts[i].isString()) {
            throw std::runtime_error("\"hosts\" must be an array of texts");
        }
        config.hosts.push_back(hosts[i].text());
    }
    config.minimumVersion = json["minimum_version"].stringD("");
    config.refuseTestBegin = json["refuse_test_begin"].booleanD(false);
    config.refuseTestEnd = json["refuse_test_end"].booleanD(false);
    const hexrt::JsonValue& properties = json["device_properties"];
    if (!properties.isNull()) {
        if (!properties.isObject()) {
            throw std::runtime_error("\"device_properties\" must be an object");
        }
        // Assigned only when the key is present; otherwise the field keeps its default, an empty
        // object.
        config.deviceProperties = properties;
    }
    // The field's own default is the fallback, so it passes through the same range check as a
    // configured number.
    const double iterations = json["password_iterations"].numberD(config.passwordIterations);
    if (!(iterations >= 1000 && iterations <= 10000000)) {
        throw std::runtime_error("\"password_iterations\" must lie between 1000 and 10000000");
    }
    // The cast comes after the range check because converting a double that does not fit an int is
    // undefined. A fraction is cut off: 1500.9 becomes 1500.
    config.passwordIterations = static_cast<int>(iterations);
    const double lifetime = json["session_lifetime_seconds"].numberD(static_cast<double>(config.sessionLifetimeSeconds));
    if (!(lifetime >= 1 && lifetime <= 10.0 * 365 * 24 * 3600)) {
        throw std::runtime_error("\"session_lifetime_seconds\" must lie between 1 and ten years");
    }
    config.sessionLifetimeSeconds = static_cast<std::int64_t>(lifetime);
    config.requestDeadline = deadlineOf(json, "request_deadline_ms");
    config.keepAliveIdle = deadlineOf(json, "keep_alive_idle_ms");
    return config;
}

} // namespace community

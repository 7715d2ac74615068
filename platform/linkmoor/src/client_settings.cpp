/*
 * Builds the client's settings in layers: the values already in the struct, then the optional JSON
 * file, then the environment variable for the address. The address that results is checked last,
 * whichever layer it came from.
 */
#include "client_settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>
#include <Poco/URI.h>

#include "hexrt/json.h"

namespace linkmoor {

namespace {

constexpr int kMaxTimeoutMs = 600000;

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    // Only a read error counts as failure; an empty file yields empty text and is left to the JSON
    // parser.
    return !in.bad();
}

bool checkUrl(const std::string& url, std::string& error) {
    try {
        Poco::URI uri(url);
        if (uri.getScheme() != "http" || uri.getHost().empty()) {
            error = "The community service address must be an http:// URL with a host: " + url;
            return false;
        }
    } catch (const Poco::Exception&) {
        error = "The community service address is not a URL: " + url;
        return false;
    }
    return true;
}

} // namespace

bool loadClientSettings(const std::string& folder, ClientSettings& settings, std::string& error) {
    const std::string path = Poco::Path(folder).makeDirectory().setFileName("linkmoor.json").toString();
    if (Poco::File(path).exists()) {
        std::string text;
        if (!readFile(path, text)) {
            error = "Cannot read the settings file " + path;
            return false;
        }
        hexrt::JsonValue json;
        hexrt::Result result;
        if (!json.fromString(text, result) || !json.isObject()) {
            error = "The settings file " + path + " is not a JSON object";
            return false;
        }
        // A value of another type is ignored rather than refused: "timeout_ms": "5000" is a string
        // and leaves the time-out as it was.
        if (json["service_url"].isString()) {
            settings.serviceUrl = json["service_url"].text();
        }
        if (json["timeout_ms"].isNumber()) {
            const double timeoutMs = json["timeout_ms"].number();
            // Written as a negated range so that NaN fails as well. The check precedes the cast,
            // which drops fractions: 1500.7 becomes 1500.
            if (!(timeoutMs >= 1 && timeoutMs <= kMaxTimeoutMs)) {
                error = "The setting timeout_ms of " + path + " must lie between 1 and 600000";
                return false;
            }
            settings.timeoutMs = static_cast<int>(timeoutMs);
        }
    }
    // A variable that is set but empty counts as not set.
    if (const char* url = std::getenv("LINKMOOR_SERVICE_URL"); url && *url) {
        settings.serviceUrl = url;
    }
    // Since the override has already been applied, an unusable address in the file does no harm
    // when the environment supplies a good one.
    return checkUrl(settings.serviceUrl, error);
}

} // namespace linkmoor

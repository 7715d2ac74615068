#pragma once
// Client of the Vantrel community service: handshake, device information, accounts and the begin
// and end reports of each test. One process-wide object serves the application and its plug-ins.
//
// Every operation is synchronous, bounded by the configured time-out (per connection step), and
// safe to call from any thread. Failures come back as a Status, never as exceptions.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace linkmoor {

// Status codes. Bits 1 to 16 are the service's answers that callers test bit by bit; the client's
// own failures (256 to 1024) use higher bits so that they never read as one of those.
enum StatusCode : std::int32_t {
    STATUS_OK = 0,
    STATUS_INVALID_CREDENTIALS = 1,
    STATUS_OUTDATED = 2,
    STATUS_USER_NAME_TAKEN = 4,
    STATUS_EMAIL_TAKEN = 8,
    STATUS_INVALID_EMAIL = 16,
    STATUS_REFUSED = 32,          // the service declined the request (for example a test report)
    STATUS_BAD_REQUEST = 64,      // the service could not read the request
    STATUS_SERVER_ERROR = 128,    // the service failed inside
    STATUS_NETWORK_ERROR = 256,   // no connection, or no answer within the time-out
    STATUS_PROTOCOL_ERROR = 512,  // an answer that is not the protocol's JSON
    STATUS_UNAVAILABLE = 1024,    // not initialised, badly configured, or reporting switched off
    STATUS_REPORT_ID_TAKEN = 2048,  // the service holds another report of this sender, kind and id
};

class Status {
public:
    explicit Status(std::int32_t code = STATUS_OK, std::string text = {});

    bool good() const { return code_ == STATUS_OK; }
    bool error() const { return code_ != STATUS_OK; }
    std::int32_t code() const { return code_; }
    // The text for messages to the user.
    const std::string& toString() const { return text_; }

private:
    std::int32_t code_;
    std::string text_;
};

struct Credentials {
    std::string userName;
    std::string password;  // only sent to the service; never stored or logged
};

// Network proxy settings; none are supported, connections are direct.
struct Proxy {};

class ServicesImpl;

class Services {
public:
    // The process-wide object; callers keep the pointer and never free it.
    static Services* instance();

    // False switches reporting off: testBegin and endTest then fail without contacting the service.
    // Read directly by the test libraries.
    bool enabled = true;

    // Reads the settings file "linkmoor.json" from `settingsDir` and keeps the stored session in
    // "<storageDir>/linkmoor/". The service address is the setting "service_url" unless the
    // environment variable LINKMOOR_SERVICE_URL gives one. False when the settings cannot be used;
    // later calls then fail with STATUS_UNAVAILABLE.
    bool initialize(const std::string& settingsDir, const std::string& storageDir, const Proxy& proxy);

    // Greets the service. On success `message` and `messageTimestamp` carry the service's message
    // (both may be empty) and `hosts` the test-data sources in order of preference.
    // STATUS_OUTDATED when the service no longer accepts this version.
    Status handshake(const std::string& platform, const std::string& appName, const std::string& version,
                     const std::string& deviceName, const std::string& locale, const std::string& storeId,
                     const std::string& storeChannelId, const std::string& appId, std::string& message,
                     std::string& messageTimestamp, std::vector<std::string>& hosts);

    // Sends the device's properties (a JSON object text); `answer` receives the service's JSON object text.
    Status getDeviceInfo(const std::string& deviceJson, std::string& answer);

    // Opens a session and stores it with the user name. A successful registration also logs in.
    Status login(const Credentials& credentials);
    Status logout();
    Status registerUser(const std::string& email, const Credentials& credentials);
    // The user name of the stored session; empty when none.
    std::string getStoredUserName();

    // The begin report (the test description text) and the end report (the result group text).
    Status testBegin(const std::string& testDescription);
    Status endTest(const std::string& resultGroup);

    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

private:
    Services();
    ~Services();

    std::unique_ptr<ServicesImpl> impl_;
};

} // namespace linkmoor

/*
 * Implements the public Services object as a thin layer that builds JSON requests and hands them
 * to ServicesImpl. There, each request passes through the private post(), which copies the
 * configured client under the mutex and sends without holding it. Log-in and registration share
 * openSession(), which saves the returned session; reports and log-out read that session back for
 * its token. initialize() must succeed first, otherwise calls that need the client or the store
 * answer STATUS_UNAVAILABLE with the reason it recorded.
 */
#include "linkmoor/services.h"

#include <mutex>
#include <optional>

#include <Poco/Path.h>
#include <Poco/UUIDGenerator.h>

#include "client_settings.h"
#include "hexrt/json.h"
#include "hexrt/log.h"
#include "json_client.h"
#include "session_store.h"

namespace linkmoor {

Status::Status(std::int32_t code, std::string text) : code_(code), text_(std::move(text)) {}

namespace {

Status notInitialized() {
    return Status(STATUS_UNAVAILABLE, "The community services are not initialised.");
}

} // namespace

// Everything behind the public object. The mutex guards the settings and the stored session; requests
// run outside it, each on its own connection.
class ServicesImpl {
public:
    bool initialize(const std::string& settingsDir, const std::string& storageDir) {
        std::lock_guard lock(mutex_);
        // The old state goes first, so a failed second initialisation leaves the object
        // unavailable instead of running on earlier settings.
        client_.reset();
        store_.reset();
        initError_.clear();
        ClientSettings settings;
        std::string error;
        if (!loadClientSettings(settingsDir, settings, error)) {
            // Kept so that later calls can return this reason through unavailable() rather than
            // the general text.
            initError_ = error;
            hexrt::log::Logger::log(hexrt::log::Error, "linkmoor: %s", error);
            return false;
        }
        SessionStore store(Poco::Path(storageDir).makeDirectory().pushDirectory("linkmoor").toString());
        if (!store.prepare(error)) {
            initError_ = error;
            hexrt::log::Logger::log(hexrt::log::Error, "linkmoor: %s", error);
            return false;
        }
        // Both members are filled only after settings and store have passed, so they are either
        // both present or both empty. The address has already been parsed once by
        // loadClientSettings().
        client_.emplace(Poco::URI(settings.serviceUrl), settings.timeoutMs);
        store_.emplace(std::move(store));
        hexrt::log::Logger::log(hexrt::log::Info, "linkmoor: community service %s", settings.serviceUrl);
        return true;
    }

    Status handshake(hexrt::JsonValue request, std::string& message, std::string& messageTimestamp,
                     std::vector<std::string>& hosts) {
        hexrt::JsonValue answer;
        Status status = post("/v1/handshake", request, answer);
        // The output arguments are written only on success; after a failure they keep what the
        // caller had in them.
        if (status.good()) {
            message = answer["message"].stringD("");
            messageTimestamp = answer["message_timestamp"].stringD("");
            // The list replaces the caller's old entries, and items that are not strings are
            // skipped: ["a", 5, "b"] gives "a" and "b" in that order.
            hosts.clear();
            const hexrt::JsonValue& list = answer["hosts"];
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i].isString()) {
                    hosts.push_back(list[i].text());
                }
            }
        }
        return status;
    }

    Status getDeviceInfo(const std::string& deviceJson, std::string& answerText) {
        hexrt::JsonValue device;
        hexrt::Result parsed;
        // Checked here so that malformed text is refused without contacting the service.
        if (!device.fromString(deviceJson, parsed) || !device.isObject()) {
            return Status(STATUS_BAD_REQUEST, "The device information is not a JSON object.");
        }
        hexrt::JsonValue request = hexrt::JsonValue::object();
        request["device"] = device;
        hexrt::JsonValue answer;
        Status status = post("/v1/device", request, answer);
        if (status.good()) {
            const hexrt::JsonValue& properties = answer["properties"];
            // The caller can rely on receiving an object text: properties that are absent or of
            // another type become "{}".
            answerText = properties.isObject() ? properties.toString(false) : "{}";
        }
        return status;
    }

    // Sends a log-in or registration request and stores the session from its answer. The mutex is
    // taken only after post() has returned, because post() locks it too and it is not recursive.
    Status openSession(const char* path, hexrt::JsonValue request) {
        hexrt::JsonValue answer;
        Status status = post(path, request, answer);
        if (!status.good()) {
            return status;
        }
        const std::string user = answer["user"].stringD("");
        const std::string token = answer["session"].stringD("");
        // A good code alone is not enough: without both values there would be nothing usable to
        // store, so nothing is saved and the previous session stays.
        if (user.empty() || token.empty()) {
            return Status(STATUS_PROTOCOL_ERROR, "The community service answered without a session.");
        }
        std::lock_guard lock(mutex_);
        // The store is tested again because another thread may have run initialize() and failed
        // while the request was under way.
        if (!store_ || !store_->save(StoredSession{user, token})) {
            return Status(STATUS_UNAVAILABLE, "Cannot store the session.");
        }
        hexrt::log::Logger::log(hexrt::log::Info, "linkmoor: logged in as %s", user);
        return status;
    }

    Status logout() {
        std::optional<StoredSession> session;
        {
            std::lock_guard lock(mutex_);
            if (!store_) {
                return unavailable();
            }
            // The token has to be loaded before the clearing, since the request below still needs
            // it.
            session = store_->load();
            // The local session ends whatever the service answers; a later log-in replaces it anyway.
            store_->clear();
        }
        // With no session there is nothing to end at the service, so this counts as success
        // without a request. The lock has been released by now, as post() takes it again.
        if (!session) {
            return Status();
        }
        hexrt::JsonValue answer;
        return post("/v1/logout", hexrt::JsonValue::object(), answer, session->token);
    }

    std::string storedUserName() {
        // A missing store and a missing session look the same here; both give an empty name.
        std::optional<StoredSession> session = storedSession();
        return session ? session->userName : std::string();
    }

    // Sends one report, with `key` naming the field that holds the text. The text travels as a
    // JSON string and is not parsed here, so its content is not checked before sending.
    Status report(const char* path, const char* key, const std::string& text) {
        hexrt::JsonValue request = hexrt::JsonValue::object();
        request[key] = text;
        // Lets the service store the report once, however often the request reaches it.
        request["report_id"] = Poco::UUIDGenerator::defaultGenerator().createRandom().toString();
        // Reports do not require a log-in: without a session the token is empty and JsonClient
        // leaves out the Authorization header.
        std::optional<StoredSession> session = storedSession();
        hexrt::JsonValue answer;
        return post(path, request, answer, session ? session->token : std::string());
    }

private:
    // Called under the mutex.
    Status unavailable() const {
        return initError_.empty() ? notInitialized() : Status(STATUS_UNAVAILABLE, initError_);
    }

    // Takes the mutex itself, so it must not be called by code that already holds it.
    std::optional<StoredSession> storedSession() {
        std::lock_guard lock(mutex_);
        if (!store_) {
            return std::nullopt;
        }
        return store_->load();
    }

    // The one way to the service for all operations. Without a client it returns the stored reason
    // and leaves `answer` untouched.
    Status post(const char* path, const hexrt::JsonValue& request, hexrt::JsonValue& answer,
                const std::string& token = {}) {
        std::optional<JsonClient> client;
        {
            std::lock_guard lock(mutex_);
            if (!client_) {
                return unavailable();
            }
            // Working on a copy lets initialize() replace the client during a request, and a slow
            // answer does not block other threads at the mutex.
            client = client_;
        }
        return client->post(path, request, token, answer);
    }

    std::mutex mutex_;
    // Both optionals are empty until initialize() succeeds, and emptiness is the test for "not
    // available" throughout this class.
    std::optional<JsonClient> client_;
    std::optional<SessionStore> store_;
    std::string initError_;
};

Services::Services() : impl_(std::make_unique<ServicesImpl>()) {}

Services::~Services() = default;

Services* Services::instance() {
    // A function-local static is built on the first call, and the language makes that safe when
    // several threads call at once.
    static Services services;
    return &services;
}

bool Services::initialize(const std::string& settingsDir, const std::string& storageDir, const Proxy&) {
    return impl_->initialize(settingsDir, storageDir);
}

Status Services::handshake(const std::string& platform, const std::string& appName, const std::string& version,
                           const std::string& deviceName, const std::string& locale, const std::string& storeId,
                           const std::string& storeChannelId, const std::string& appId, std::string& message,
                           std::string& messageTimestamp, std::vector<std::string>& hosts) {
    hexrt::JsonValue request = hexrt::JsonValue::object();
    request["platform"] = platform;
    request["app_name"] = appName;
    request["version"] = version;
    request["device_name"] = deviceName;
    request["locale"] = locale;
    request["store_id"] = storeId;
    request["store_channel_id"] = storeChannelId;
    request["app_id"] = appId;
    // The request is complete at this point and is moved, not copied, into the implementation.
    return impl_->handshake(std::move(request), message, messageTimestamp, hosts);
}

Status Services::getDeviceInfo(const std::string& deviceJson, std::string& answer) {
    return impl_->getDeviceInfo(deviceJson, answer);
}

Status Services::login(const Credentials& credentials) {
    hexrt::JsonValue request = hexrt::JsonValue::object();
    request["user"] = credentials.userName;
    request["password"] = credentials.password;
    return impl_->openSession("/v1/login", std::move(request));
}

Status Services::logout() {
    return impl_->logout();
}

// Uses the same session handling as login(), which is why the answer to a registration must also
// carry a user and a session.
Status Services::registerUser(const std::string& email, const Credentials& credentials) {
    hexrt::JsonValue request = hexrt::JsonValue::object();
    request["email"] = email;
    request["user"] = credentials.userName;
    request["password"] = credentials.password;
    return impl_->openSession("/v1/register", std::move(request));
}

std::string Services::getStoredUserName() {
    return impl_->storedUserName();
}

Status Services::testBegin(const std::string& testDescription) {
    // Tested before the report is built, so no report id is created and nothing is sent. The
    // switch affects only the two report calls; log-in, handshake and device information ignore
    // it.
    if (!enabled) {
        return Status(STATUS_UNAVAILABLE, "Test reports are switched off.");
    }
    return impl_->report("/v1/tests/begin", "description", testDescription);
}

Status Services::endTest(const std::string& resultGroup) {
    if (!enabled) {
        return Status(STATUS_UNAVAILABLE, "Test reports are switched off.");
    }
    // Gets a fresh report id of its own; nothing here links it to the id sent by testBegin().
    return impl_->report("/v1/tests/end", "result", resultGroup);
}

} // namespace linkmoor

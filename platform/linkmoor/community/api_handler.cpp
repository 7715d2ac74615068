#include "api_handler.h"

#include <istream>
#include <optional>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include "account_rules.h"
#include "credentials.h"
#include "hexrt/log.h"

namespace community {

namespace {

using Poco::Net::HTTPResponse;

constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;

enum Code {
    OK = 0,
    INVALID_CREDENTIALS = 1,
    OUTDATED = 2,
    REFUSED = 32,
    BAD_REQUEST = 64,
    SERVER_ERROR = 128,
};

HTTPResponse::HTTPStatus httpStatusOf(const hexrt::JsonValue& answer) {
    const auto code = static_cast<int>(answer["code"].numberD(SERVER_ERROR));
    if (code == OK) return HTTPResponse::HTTP_OK;
    if (code == INVALID_CREDENTIALS) return HTTPResponse::HTTP_UNAUTHORIZED;
    if (code == OUTDATED || code == REFUSED) return HTTPResponse::HTTP_FORBIDDEN;
    if (code == SERVER_ERROR) return HTTPResponse::HTTP_INTERNAL_SERVER_ERROR;
    if ((code & ~(4 | 8)) == 0) return HTTPResponse::HTTP_CONFLICT;
    return HTTPResponse::HTTP_BAD_REQUEST;
}

std::optional<std::string> readBody(std::istream& in) {
    std::string text;
    char block[8192];
    while (in.read(block, sizeof block), in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxRequestBytes) {
            return std::nullopt;
        }
    }
    return text;
}

std::string bearerToken(const Poco::Net::HTTPServerRequest& request) {
    const std::string value = request.get("Authorization", "");
    const std::string prefix = "Bearer ";
    return value.compare(0, prefix.size(), prefix) == 0 ? value.substr(prefix.size()) : std::string();
}

class Api {
public:
    Api(const CommunityContext& context, const Poco::Net::HTTPServerRequest& request, const hexrt::JsonValue& body)
        : context_(context), request_(request), body_(body) {}

    hexrt::JsonValue handshake() const {
        const std::string version = body_["version"].stringD("");
        const std::string& minimum = context_.config.minimumVersion;
        if (!minimum.empty() && isVersionBelow(version, minimum)) {
            return answerOf(OUTDATED, "Version " + version + " is outdated; please update to version " + minimum +
                                          " or later.");
        }
        hexrt::JsonValue answer = answerOf(OK, "");
        answer["message"] = context_.config.message;
        answer["message_timestamp"] = context_.config.messageTimestamp;
        hexrt::JsonValue hosts = hexrt::JsonValue::array();
        for (const std::string& host : context_.hosts) {
            hosts.push_back(host);
        }
        answer["hosts"] = hosts;
        return answer;
    }

    hexrt::JsonValue device() const {
        const hexrt::JsonValue& device = body_["device"];
        if (!device.isObject()) {
            return answerOf(BAD_REQUEST, "The request carries no device object.");
        }
        context_.store->addDevice(device.toString(false));
        hexrt::JsonValue answer = answerOf(OK, "");
        answer["properties"] = context_.config.deviceProperties;
        return answer;
    }

    hexrt::JsonValue registerUser() const {
        const std::string user = body_["user"].stringD("");
        const std::string email = body_["email"].stringD("");
        const std::string password = body_["password"].stringD("");
        int code = 0;
        if (!isValidUserName(user) || !isValidPassword(password)) {
            code |= INVALID_CREDENTIALS;
        }
        if (!isValidEmail(email)) {
            code |= 16;
        }
        if (code != 0) {
            code |= context_.store->takenBits(user, email);
            return answerOf(code, registrationMessage(code));
        }
        code = context_.store->addUser(user, email, hashPassword(password, context_.config.passwordIterations));
        if (code != 0) {
            return answerOf(code, registrationMessage(code));
        }
        hexrt::log::Logger::log(hexrt::log::Info, "registered %s", user);
        return openSession(user, password);
    }

    hexrt::JsonValue login() const {
        return openSession(body_["user"].stringD(""), body_["password"].stringD(""));
    }

    hexrt::JsonValue logout() const {
        const std::string token = bearerToken(request_);
        if (!token.empty()) {
            context_.store->removeSession(tokenDigest(token));
        }
        return answerOf(OK, "");
    }

    hexrt::JsonValue report(const char* kind, const char* key, bool refused) const {
        if (refused) {
            return answerOf(REFUSED, std::string("The community service does not accept the test's ") + kind +
                                         " report.");
        }
        const hexrt::JsonValue& text = body_[key];
        if (!text.isString()) {
            return answerOf(BAD_REQUEST, std::string("The report carries no \"") + key + "\" text.");
        }
        context_.store->addReport(kind, sessionUser(), text.text());
        return answerOf(OK, "");
    }

private:
    hexrt::JsonValue openSession(const std::string& user, const std::string& password) const {
        const std::optional<UserRecord> record = context_.store->findUser(user);
        // An unknown name costs the same derivation as a wrong password.
        const bool isValid = record ? verifyPassword(password, record->password)
                                    : (verifyPassword(password, dummyHash(context_.config.passwordIterations)), false);
        if (!isValid) {
            return answerOf(INVALID_CREDENTIALS, "Invalid user name or password.");
        }
        const std::string token = newSessionToken();
        context_.store->addSession(tokenDigest(token), record->id);
        hexrt::JsonValue answer = answerOf(OK, "");
        answer["user"] = record->name;
        answer["session"] = token;
        return answer;
    }

    std::optional<std::int64_t> sessionUser() const {
        const std::string token = bearerToken(request_);
        return token.empty() ? std::nullopt : context_.store->sessionUser(tokenDigest(token));
    }

    const CommunityContext& context_;
    const Poco::Net::HTTPServerRequest& request_;
    const hexrt::JsonValue& body_;
};

} // namespace

hexrt::JsonValue answerOf(int code, const std::string& message) {
    hexrt::JsonValue answer = hexrt::JsonValue::object();
    answer["code"] = code;
    answer["message"] = message;
    return answer;
}

static void sendJson(Poco::Net::HTTPServerResponse& response, const hexrt::JsonValue& answer,
              Poco::Net::HTTPResponse::HTTPStatus status) {
    const std::string text = answer.toString(false);
    response.setStatusAndReason(status);
    response.setContentType("application/json");
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

void ApiHandler::handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
    const std::string path = request.getURI();
    hexrt::JsonValue answer;
    bool isKnownPath = true;
    try {
        const std::optional<std::string> text = readBody(request.stream());
        hexrt::JsonValue body;
        hexrt::Result parsed;
        if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_POST) {
            answer = answerOf(BAD_REQUEST, "Requests to the service are POSTs.");
        } else if (!text) {
            answer = answerOf(BAD_REQUEST, "The request is too large.");
        } else if (!body.fromString(*text, parsed) || !body.isObject()) {
            answer = answerOf(BAD_REQUEST, "The request is not a JSON object.");
        } else {
            const Api api(context_, request, body);
            if (path == "/v1/handshake") {
                answer = api.handshake();
            } else if (path == "/v1/device") {
                answer = api.device();
            } else if (path == "/v1/register") {
                answer = api.registerUser();
            } else if (path == "/v1/login") {
                answer = api.login();
            } else if (path == "/v1/logout") {
                answer = api.logout();
            } else if (path == "/v1/tests/begin") {
                answer = api.report("begin", "description", context_.config.refuseTestBegin);
            } else if (path == "/v1/tests/end") {
                answer = api.report("end", "result", context_.config.refuseTestEnd);
            } else {
                isKnownPath = false;
                answer = answerOf(BAD_REQUEST, "Unknown request " + path);
            }
        }
    } catch (const std::exception& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "%s: %s", path, e.what());
        answer = answerOf(SERVER_ERROR, "The community service failed.");
    }
    hexrt::log::Logger::log(hexrt::log::Info, "%s %s: %s", request.getMethod(), path, answer["code"].number());
    sendJson(response, answer, isKnownPath ? httpStatusOf(answer) : HTTPResponse::HTTP_NOT_FOUND);
}

} // namespace community

/*
 * Answers the JSON requests of the community service: handshake, device data, accounts, sessions
 * and test reports. handleRequest first refuses what can be judged from the headers, then reserves
 * memory, and only then has answerToBody read, check and parse the body. A short-lived Api object
 * carries out the request against the shared context and returns a JSON answer. The answer's
 * "code" member decides the HTTP status, unless the request was refused before its body was read.
 * Limits must be checked in this order, because later steps allocate according to sizes that
 * earlier ones have bounded.
 */
#include "api_handler.h"

#include <cctype>
#include <istream>
#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <utility>

#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>

#include "account_rules.h"
#include "body_check.h"
#include "connection_guard.h"
#include "credentials.h"
#include "header_fields.h"
#include "hexrt/log.h"
#include "log_text.h"

namespace community {

namespace {

using Poco::Net::HTTPResponse;

constexpr std::int64_t kMaxRequestBytes = 1024 * 1024;
constexpr std::size_t kMaxReportIdBytes = 128;

// Sent to the client in the "code" member. Registration can combine bits: INVALID_CREDENTIALS with
// 16 for the e-mail address, or 4 and 8 from the store, which are written as plain numbers here.
enum Code {
    OK = 0,
    INVALID_CREDENTIALS = 1,
    OUTDATED = 2,
    REFUSED = 32,
    BAD_REQUEST = 64,
    SERVER_ERROR = 128,
    REPORT_ID_TAKEN = 2048,
};

// One set of limits serves the body check, the messages and the memory reservation, so the amount
// reserved matches what the check lets through.
const BodyLimits kBodyLimits;

// NotJson shares its text with the parse failure in answerToBody, so a client sees one message
// whichever step finds the problem.
std::string faultMessage(BodyFault fault) {
    switch (fault) {
    case BodyFault::HoldsNul:
        return "The request holds a NUL character.";
    case BodyFault::TooManyValues:
        return "The request holds more than " + std::to_string(kBodyLimits.maxValues) + " values.";
    case BodyFault::TooDeep:
        return "The request nests deeper than " + std::to_string(kBodyLimits.maxDepth) + " levels.";
    case BodyFault::NotJson:
    case BodyFault::None:
        break;
    }
    return "The request is not a JSON object.";
}

// Works on the finished answer, so handlers choose only a code. An answer without a numeric code
// counts as a server error.
HTTPResponse::HTTPStatus httpStatusOf(const hexrt::JsonValue& answer) {
    const auto code = static_cast<int>(answer["code"].numberD(SERVER_ERROR));
    // Has to come before the conflict test below, whose mask would also accept 0.
    if (code == OK) return HTTPResponse::HTTP_OK;
    if (code == INVALID_CREDENTIALS) return HTTPResponse::HTTP_UNAUTHORIZED;
    if (code == OUTDATED || code == REFUSED) return HTTPResponse::HTTP_FORBIDDEN;
    if (code == SERVER_ERROR) return HTTPResponse::HTTP_INTERNAL_SERVER_ERROR;
    // True when no bits other than 4 and 8 are set: 4, 8 and 12 are conflicts, while 16 or 17
    // falls through to a bad request.
    if ((code & ~(4 | 8)) == 0 || code == REPORT_ID_TAKEN) return HTTPResponse::HTTP_CONFLICT;
    return HTTPResponse::HTTP_BAD_REQUEST;
}

// Exactly `length` bytes; nothing when the client sent fewer.
std::optional<std::string> readBody(std::istream& in, std::int64_t length) {
    // The whole buffer is allocated before a byte arrives, so the length must already be known and
    // bounded. refusalBeforeBody sees to that.
    std::string text(static_cast<std::size_t>(length), '\0');
    in.read(text.data(), static_cast<std::streamsize>(length));
    if (in.gcount() != length) {
        return std::nullopt;
    }
    return text;
}

bool isJsonContentType(const std::string& value) {
    // Parameters after the semicolon are ignored, and case and blanks do not count:
    // "Application/JSON; charset=utf-8" is accepted.
    const std::string type = value.substr(0, value.find(';'));
    std::string trimmed;
    for (const char c : type) {
        if (c != ' ' && c != '\t') {
            // tolower is undefined for negative values other than EOF, hence the cast to unsigned
            // char first.
            trimmed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return trimmed == "application/json";
}

// The session token of `Authorization: Bearer <token>`; empty without the header.
std::string bearerToken(const Poco::Net::HTTPServerRequest& request) {
    const std::string value = request.get("Authorization", "");
    const std::string prefix = "Bearer ";
    // Another scheme also gives an empty token. Handlers may still read empty as "no header",
    // because answerToBody has refused malformed headers before any of them runs.
    return value.compare(0, prefix.size(), prefix) == 0 ? value.substr(prefix.size()) : std::string();
}

// No Authorization at all, or exactly one of `Bearer <token>` with a token of visible characters.
bool isWellFormedAuthorization(const Poco::Net::HTTPServerRequest& request) {
    const std::vector<std::string> fields = fieldValues(request, "Authorization");
    if (fields.empty()) {
        return true;
    }
    // Repeated headers are refused because bearerToken looks at a single value, and which one
    // counts would be unclear.
    if (fields.size() > 1) {
        return false;
    }
    const std::string& value = fields.front();
    const std::string prefix = "Bearer ";
    // The size test refuses a bare "Bearer " with no token after it. The prefix must match
    // exactly, including case.
    return value.size() > prefix.size() && value.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(value.begin() + static_cast<std::ptrdiff_t>(prefix.size()), value.end(),
                       [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// Lives for one request and holds only references, so the context, request and parsed body must
// outlive it. The methods are const yet still change the store and the login limiter, which are
// reached through the context.
class Api {
public:
    Api(const CommunityContext& context, const Poco::Net::HTTPServerRequest& request, const hexrt::JsonValue& body)
        : context_(context), request_(request), body_(body) {}

    hexrt::JsonValue handshake() const {
        const std::string version = body_["version"].stringD("");
        const std::string& minimum = context_.config.minimumVersion;
        // An empty minimum turns the version check off. A request without a version is compared as
        // an empty string.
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
        // Also catches a missing member, since const access gives null instead of inserting it.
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
        // Problems are gathered before answering, so a bad password and a bad e-mail address are
        // reported together as code 17.
        if (!isValidUserName(user) || !isValidPassword(password)) {
            code |= INVALID_CREDENTIALS;
        }
        if (!isValidEmail(email)) {
            code |= 16;
        }
        // Invalid requests learn nothing about existing accounts.
        if (code != 0) {
            return answerOf(code, registrationMessage(code));
        }
        // The hash is derived before the store is asked, so a taken name costs as much time as a
        // free one. The store itself decides whether the name or address is taken, so no separate
        // lookup comes before the insert.
        code = context_.store->addUser(user, email, hashPassword(password, context_.config.passwordIterations));
        if (code != 0) {
            return answerOf(code, registrationMessage(code));
        }
        hexrt::log::Logger::log(hexrt::log::Info, "registered %s", user);
        // Looks the new user up and verifies the password again, which costs a second derivation
        // but gives the same answer as a login.
        return openSession(user, password);
    }

    hexrt::JsonValue login() const {
        const std::string user = body_["user"].stringD("");
        // A wait above zero refuses the attempt before any password work, and such an attempt is
        // not counted as another failure. Otherwise the outcome is reported back through
        // succeeded() or failed().
        const std::chrono::seconds wait = context_.logins->begin(user);
        if (wait.count() > 0) {
            hexrt::JsonValue answer = answerOf(INVALID_CREDENTIALS, "Too many failed logins; please try again in " +
                                                                        std::to_string(wait.count()) + " seconds.");
            // sendJson turns this member into status 429 and a Retry-After header, in place of the
            // 401 that the code alone would give.
            answer["retry_after"] = static_cast<double>(wait.count());
            return answer;
        }
        hexrt::JsonValue answer = openSession(user, body_["password"].stringD(""));
        if (static_cast<int>(answer["code"].numberD(SERVER_ERROR)) == OK) {
            context_.logins->succeeded(user);
        } else {
            context_.logins->failed(user);
        }
        return answer;
    }

    hexrt::JsonValue logout() const {
        const std::string token = bearerToken(request_);
        if (!token.empty()) {
            // Sessions are stored under a digest of the token, so the token has to be digested
            // again to find its entry. Logging out without a token still answers OK.
            context_.store->removeSession(tokenDigest(token));
        }
        return answerOf(OK, "");
    }

    // Serves both the begin and the end of a test: kind goes to the store and into the messages,
    // key names the body member that holds the report text.
    hexrt::JsonValue report(const char* kind, const char* key, bool refused) const {
        if (refused) {
            return answerOf(REFUSED, std::string("The community service does not accept the test's ") + kind +
                                         " report.");
        }
        const hexrt::JsonValue& text = body_[key];
        if (!text.isString()) {
            return answerOf(BAD_REQUEST, std::string("The report carries no \"") + key + "\" text.");
        }
        const hexrt::JsonValue& reportId = body_["report_id"];
        // A missing id is allowed and reaches the store as an empty text. The limit counts bytes,
        // not characters.
        if (!reportId.isNull() && (!reportId.isString() || reportId.text().size() > kMaxReportIdBytes)) {
            return answerOf(BAD_REQUEST, "The report id is not a text of at most 128 bytes.");
        }
        // A report that names a session must name a live one: it is not stored as anonymous.
        const std::string token = bearerToken(request_);
        // Stays empty for an anonymous report, which is one sent without an Authorization header.
        std::optional<std::int64_t> user;
        if (!token.empty()) {
            user = context_.store->sessionUser(tokenDigest(token));
            if (!user) {
                return answerOf(INVALID_CREDENTIALS, "The session has ended; please log in again.");
            }
        }
        // A taken id is answered with REPORT_ID_TAKEN, which becomes HTTP 409.
        if (context_.store->addReport(kind, user, text.text(), reportId.stringD("")) == ReportStorage::IdTaken) {
            return answerOf(REPORT_ID_TAKEN, std::string("Another ") + kind +
                                                 " report of this sender was stored with the report id.");
        }
        return answerOf(OK, "");
    }

private:
    // Shared by login and registration: checks the password, creates a session and returns its
    // token.
    hexrt::JsonValue openSession(const std::string& user, const std::string& password) const {
        const std::optional<UserRecord> record = context_.store->findUser(user);
        // An unknown name costs the same derivation as a wrong password.
        const bool isValid = record ? verifyPassword(password, record->password)
                                    : (verifyPassword(password, dummyHash(context_.config.passwordIterations)), false);
        // For an unknown name the comma expression drops the result of the dummy check and yields
        // false, so a password that fits the dummy hash still fails. Past this point the record is
        // therefore present.
        if (!isValid) {
            return answerOf(INVALID_CREDENTIALS, "Invalid user name or password.");
        }
        // The plain token leaves only in this answer, while the store receives its digest.
        const std::string token = newSessionToken();
        context_.store->addSession(tokenDigest(token), record->id);
        hexrt::JsonValue answer = answerOf(OK, "");
        // Returns the name as stored, not as typed in the request.
        answer["user"] = record->name;
        answer["session"] = token;
        return answer;
    }

    const CommunityContext& context_;
    const Poco::Net::HTTPServerRequest& request_;
    const hexrt::JsonValue& body_;
};

} // namespace

// Gives answers their common base of code and message. Handlers add further members, and the
// handshake replaces the message with the configured one.
hexrt::JsonValue answerOf(int code, const std::string& message) {
    hexrt::JsonValue answer = hexrt::JsonValue::object();
    answer["code"] = code;
    answer["message"] = message;
    return answer;
}

static void sendJson(Poco::Net::HTTPServerResponse& response, const hexrt::JsonValue& answer,
              Poco::Net::HTTPResponse::HTTPStatus status) {
    const std::string text = answer.toString(false);
    // Overrides the status passed in. Since the answer is const here, looking for the member does
    // not add it to answers that lack it.
    if (answer["retry_after"].isNumber()) {
        status = HTTPResponse::HTTP_TOO_MANY_REQUESTS;
        response.set("Retry-After", std::to_string(static_cast<long>(answer["retry_after"].number())));
    }
    response.setStatusAndReason(status);
    response.setContentType("application/json");
    // The length counts the bytes of the finished text and must be set before send(), which writes
    // the headers.
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

namespace {

// Keep this list in step with the branches in answerToBody. The last of those compares no path, so
// one added only here would be handled as the end of a test.
bool isKnownPath(const std::string& path) {
    static const char* const kPaths[] = {"/v1/handshake", "/v1/device",      "/v1/register", "/v1/login",
                                         "/v1/logout",    "/v1/tests/begin", "/v1/tests/end"};
    // The elements are C strings, but comparing them with a std::string compares contents, not
    // pointers.
    return std::find(std::begin(kPaths), std::end(kPaths), path) != std::end(kPaths);
}

// The refusal of a request whose body is not read at all; nothing when it may be read.
std::optional<std::pair<hexrt::JsonValue, HTTPResponse::HTTPStatus>> refusalBeforeBody(
    const Poco::Net::HTTPServerRequest& request, const std::string& path) {
    using Refusal = std::pair<hexrt::JsonValue, HTTPResponse::HTTPStatus>;
    if (request.getMethod() != Poco::Net::HTTPRequest::HTTP_POST) {
        return Refusal{answerOf(BAD_REQUEST, "Requests to the service are POSTs."), HTTPResponse::HTTP_BAD_REQUEST};
    }
    if (!isKnownPath(path)) {
        // The path comes from the client and is repeated in the answer, so it is cut to 200 bytes
        // and escaped.
        return Refusal{answerOf(BAD_REQUEST, "Unknown request " + escapedForLog(path.substr(0, 200))),
                       HTTPResponse::HTTP_NOT_FOUND};
    }
    if (!isJsonContentType(request.getContentType())) {
        return Refusal{answerOf(BAD_REQUEST, "Requests to the service are application/json."),
                       HTTPResponse::HTTP_UNSUPPORTED_MEDIA_TYPE};
    }
    // Without a length Poco reports -1, which would slip under the size limit below and become a
    // huge buffer size in readBody.
    if (!request.hasContentLength() || request.getChunkedTransferEncoding()) {
        return Refusal{answerOf(BAD_REQUEST, "The request has no Content-Length."), HTTPResponse::HTTP_LENGTH_REQUIRED};
    }
    // Exactly 1048576 bytes still pass, one more does not.
    if (request.getContentLength64() > kMaxRequestBytes) {
        return Refusal{answerOf(BAD_REQUEST, "The request is too large."),
                       HTTPResponse::HTTP_REQUEST_ENTITY_TOO_LARGE};
    }
    return std::nullopt;
}

} // namespace

// The answer to a request whose body may be read: reads it, checks it and carries it out.
hexrt::JsonValue ApiHandler::answerToBody(Poco::Net::HTTPServerRequest& request,
                                          Poco::Net::HTTPServerResponse& response, const std::string& path) const {
    const std::optional<std::string> text = readBody(request.stream(), request.getContentLength64());
    if (!text) {
        // The stream ended in the middle of a body, so the connection cannot carry another
        // request.
        response.setKeepAlive(false);
        return answerOf(BAD_REQUEST, "The request ended before its Content-Length.");
    }
    requestIsRead();
    // Runs on the raw text before the parser builds any values, so a small body with very many
    // values or deep nesting is refused before it can use much memory.
    if (const BodyFault fault = checkBody(*text, kBodyLimits); fault != BodyFault::None) {
        return answerOf(BAD_REQUEST, faultMessage(fault));
    }
    hexrt::JsonValue body;
    hexrt::Result parsed;
    if (!body.fromString(*text, parsed) || !body.isObject()) {
        return answerOf(BAD_REQUEST, "The request is not a JSON object.");
    }
    // Applies to all paths, even those that ignore the session, so a malformed header is not
    // silently treated as anonymous.
    if (!isWellFormedAuthorization(request)) {
        return answerOf(INVALID_CREDENTIALS, "The Authorization is not \"Bearer <session>\".");
    }
    const Api api(context_, request, body);
    if (path == "/v1/handshake") {
        return api.handshake();
    }
    if (path == "/v1/device") {
        return api.device();
    }
    if (path == "/v1/register") {
        return api.registerUser();
    }
    if (path == "/v1/login") {
        return api.login();
    }
    if (path == "/v1/logout") {
        return api.logout();
    }
    if (path == "/v1/tests/begin") {
        return api.report("begin", "description", context_.config.refuseTestBegin);
    }
    // Only "/v1/tests/end" is left here, because unknown paths were refused before the body was
    // read.
    return api.report("end", "result", context_.config.refuseTestEnd);
}

void ApiHandler::handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) {
    // The URI includes any query, so "/v1/login?x=1" does not match a known path and is answered
    // with 404.
    const std::string path = request.getURI();
    hexrt::JsonValue answer;
    HTTPResponse::HTTPStatus status = HTTPResponse::HTTP_OK;
    // Held until the answer is sent: the body, its values and the answer live until then.
    RequestMemory::Hold memory;
    try {
        if (auto refusal = refusalBeforeBody(request, path)) {
            answer = refusal->first;
            status = refusal->second;
            // An unread body would be taken for the next request.
            response.setKeepAlive(false);
        } else if (!(memory = context_.requestMemory->reserve(
                         RequestMemory::costOf(request.getContentLength64(), kBodyLimits.maxValues)))) {
            // No memory could be reserved. sendBusy writes the whole response itself, so this path
            // returns early and skips the log entry and sendJson below. The body is still unread,
            // hence the closed connection.
            context_.busy->add(BusyTally::RequestMemory);
            response.setKeepAlive(false);
            sendBusy(response);
            return;
        } else {
            answer = answerToBody(request, response, path);
            status = httpStatusOf(answer);
        }
    } catch (const std::exception& e) {
        // The exception's text goes to the log only, while the client gets a fixed message that
        // gives no internals away.
        hexrt::log::Logger::log(hexrt::log::Error, "%s: %s", escapedForLog(path), e.what());
        answer = answerOf(SERVER_ERROR, "The community service failed.");
        status = HTTPResponse::HTTP_INTERNAL_SERVER_ERROR;
    }
    hexrt::log::Logger::log(hexrt::log::Info, "%s %s: %s", escapedForLog(request.getMethod()), escapedForLog(path),
                            answer["code"].number());
    answerBegins();
    // Sending stands outside the try block, so a failure while writing does not lead to a second
    // answer on the same response.
    sendJson(response, answer, status);
}

} // namespace community

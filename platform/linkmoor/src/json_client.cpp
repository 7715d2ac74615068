/*
 * Sends one JSON request over a fresh HTTP connection and turns whatever happens into a Status.
 * The socket is registered with DeadlineWatch before connecting, so connecting, sending and
 * reading share one deadline. Each way out of the exchange asks the watch whether it cut the
 * connection, since that decides between a time-out and another failure. Only an answer that
 * arrived in time is parsed, and its "code" and "message" become the result.
 */
#include "json_client.h"

#include <chrono>
#include <istream>
#include <ostream>
#include <sstream>

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NetException.h>
#include <Poco/Timespan.h>

#include "deadline_watch.h"
#include "hexrt/log.h"

namespace linkmoor {

namespace {

// Larger answers are not the protocol's; a misdirected URL must not fill the memory.
constexpr std::streamsize kMaxAnswerBytes = 4 * 1024 * 1024;

std::string readAnswer(std::istream& in) {
    std::string text;
    char block[8192];
    // The byte count decides, not the stream state, because a short last block sets the fail bit
    // yet carries data: 10000 bytes arrive as 8192, then 1808, then 0.
    while (in.read(block, sizeof block), in.gcount() > 0) {
        text.append(block, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so the text can pass the limit by less than one block. The
        // exception is a Poco one, which post() reports as STATUS_NETWORK_ERROR.
        if (static_cast<std::streamsize>(text.size()) > kMaxAnswerBytes) {
            throw Poco::Net::MessageException("answer too large");
        }
    }
    return text;
}

// The address stands apart from the reason, so that a message box that links addresses links exactly it.
const char* const kUnreachable = "Cannot reach the community service at %s (%s).";

// Logs the failure (the request's path, never its body) and answers it as a status.
Status failure(std::int32_t code, const std::string& path, const std::string& text) {
    hexrt::log::Logger::log(hexrt::log::Warning, "linkmoor: %s: %s", path, text);
    return Status(code, text);
}

} // namespace

JsonClient::JsonClient(Poco::URI serviceUrl, int timeoutMs)
    : serviceUrl_(std::move(serviceUrl)), timeoutMs_(timeoutMs) {}

Status JsonClient::post(const std::string& path, const hexrt::JsonValue& body, const std::string& bearerToken,
                        hexrt::JsonValue& answer) const {
    const std::string where = serviceUrl_.toString();
    auto timedOut = [&] {
        return failure(STATUS_NETWORK_ERROR, path,
                       hexrt::FormatStrHelper::run("The community service at %s did not answer within %s ms.", where,
                                                   timeoutMs_));
    };
    std::string answerText;
    int httpStatus = 0;
    // One deadline for the whole call: a server that drips its answer is cut off at it.
    const auto deadline = DeadlineWatch::Clock::now() + std::chrono::milliseconds(timeoutMs_);
    Poco::Net::HTTPClientSession session(serviceUrl_.getHost(), serviceUrl_.getPort());
    // Poco socket copies share one underlying socket, so the watch's copy acts on this session's
    // connection. Declared after the session, this object is destroyed first and stops watching
    // before the session goes away.
    ScopedDeadline watch(session.socket(), deadline);
    try {
        // Timespan counts microseconds, so 10000 ms becomes 10000000. These limits apply to single
        // socket operations; the watch limits their sum.
        const Poco::Timespan timeout(static_cast<Poco::Timespan::TimeDiff>(timeoutMs_) * 1000);
        session.setTimeout(timeout, timeout, timeout);

        std::string prefix = serviceUrl_.getPath();
        // The service path brings its own leading slash: a base path of "/api/" and "/v1/login"
        // join as "/api/v1/login".
        while (!prefix.empty() && prefix.back() == '/') {
            prefix.pop_back();
        }
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, prefix + path,
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        const std::string bodyText = body.toString(false);
        request.setContentType("application/json");
        request.setContentLength(static_cast<std::streamsize>(bodyText.size()));
        if (!bearerToken.empty()) {
            request.set("Authorization", "Bearer " + bearerToken);
        }
        session.sendRequest(request) << bodyText;

        Poco::Net::HTTPResponse response;
        std::istream& in = session.receiveResponse(response);
        httpStatus = static_cast<int>(response.getStatus());
        answerText = readAnswer(in);
    } catch (const Poco::TimeoutException&) {
        watch.release();
        return timedOut();
    } catch (const Poco::Exception& e) {
        // When the watch shut the socket down, the exception is only the consequence, so the
        // caller is told of the time-out instead.
        if (watch.release()) {
            return timedOut();
        }
        return failure(STATUS_NETWORK_ERROR, path,
                       hexrt::FormatStrHelper::run(kUnreachable, where, e.displayText()));
    } catch (const std::exception& e) {
        if (watch.release()) {
            return timedOut();
        }
        return failure(STATUS_NETWORK_ERROR, path,
                       hexrt::FormatStrHelper::run(kUnreachable, where, e.what()));
    }
    // A shutdown can also look like a normal end of the stream, with no exception and a truncated
    // answer, hence this check before parsing.
    if (watch.release()) {
        return timedOut();
    }

    hexrt::Result parsed;
    // The HTTP status does not decide the outcome: an HTTP error whose body is an object with a
    // numeric "code" is handled like any other answer. Otherwise `answer` is reset, so the caller
    // gets no partly usable value.
    if (!answer.fromString(answerText, parsed) || !answer.isObject() || !answer["code"].isNumber()) {
        answer = hexrt::JsonValue();
        return failure(STATUS_PROTOCOL_ERROR, path,
                       hexrt::FormatStrHelper::run("Unexpected answer from the community service at %s (HTTP %s).",
                                                   where, httpStatus));
    }
    const auto code = static_cast<std::int32_t>(answer["code"].number());
    const std::string message = answer["message"].stringD("");
    if (code != STATUS_OK) {
        hexrt::log::Logger::log(hexrt::log::Info, "linkmoor: %s answered %s: %s", path, code, message);
    }
    return Status(code, message);
}

} // namespace linkmoor

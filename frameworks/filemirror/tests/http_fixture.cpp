/*
 * Runs a small HTTP server on the loopback address that hands out files kept in memory and can cut
 * off, pause or refuse an answer on demand. The fixture, the handler factory and the handlers
 * share one State behind one mutex. A handler records the request and picks up its file and pause
 * handler under the lock, then answers without it, so tests can change files or read the requests
 * while an answer is still running.
 */
#include "http_fixture.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sstream>

#include <sys/socket.h>
#include <sys/uio.h>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/URI.h>

namespace filemirror::testing {

using Poco::Net::HTTPResponse;

struct HttpFixture::State {
    mutable std::mutex mutex;
    // A published file is replaced and never edited, so a handler in the middle of an answer keeps
    // the content it began with.
    std::map<std::string, std::shared_ptr<const ServedFile>> files;  // copied on change
    std::vector<RecordedRequest> requests;
    PauseHandler pauseHandler;
};

namespace {

struct Range {
    std::int64_t first = 0;
    std::int64_t last = 0;  // inclusive
};

// "bytes=a-b" or "bytes=a-"; nothing for other forms.
std::optional<Range> parseRange(const std::string& header, std::int64_t size) {
    const std::string prefix = "bytes=";
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (header.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string bounds = header.substr(prefix.size());
    const std::size_t dash = bounds.find('-');
    // A dash in front is the suffix form, such as "bytes=-5". It counts as no range, and the whole
    // file is sent.
    if (dash == std::string::npos || dash == 0) {
        return std::nullopt;
    }
    Range range;
    range.first = std::stoll(bounds.substr(0, dash));
    // For a file of 10 bytes, "bytes=4-" ends at 9, and the next line also cuts "bytes=4-99" back
    // to 9.
    range.last = dash + 1 < bounds.size() ? std::stoll(bounds.substr(dash + 1)) : size - 1;
    range.last = std::min(range.last, size - 1);
    return range;
}

// Sends `head`, then `size` bytes from `body`; false when the peer is gone.
bool sendAll(int socket, const std::string& head, const char* body, std::size_t size) {
    // iovec has no const form; sendmsg only reads from these buffers.
    iovec pieces[2] = {{const_cast<char*>(head.data()), head.size()}, {const_cast<char*>(body), size}};
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = 2;
    while (pieces[0].iov_len + pieces[1].iov_len > 0) {
        // Without MSG_NOSIGNAL a peer that has closed the connection would raise SIGPIPE, which by
        // default ends the test process.
        const ssize_t count = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return false;
        }
        auto done = static_cast<std::size_t>(count);
        // Moves past what was sent, across both pieces. With a head of 100, a body of 50 and 120
        // bytes sent, the head uses up 100 and the body moves on by 20, leaving 30. `message`
        // points at `pieces`, so the next call continues from there.
        for (iovec& piece : pieces) {
            const std::size_t taken = std::min(done, piece.iov_len);
            piece.iov_base = static_cast<char*>(piece.iov_base) + taken;
            piece.iov_len -= taken;
            done -= taken;
        }
    }
    return true;
}

class FileHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit FileHandler(std::shared_ptr<HttpFixture::State> state) : state_(std::move(state)) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        const std::string path = Poco::URI(request.getURI()).getPath();
        std::shared_ptr<const ServedFile> file;
        HttpFixture::PauseHandler pause;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            // Recorded before the lookup, so requests that end in a 404 are listed too.
            state_->requests.push_back(
                {request.getMethod(), request.getURI(), request.get("Range", ""), request.get("User-Agent", "")});
            auto found = state_->files.find(path);
            if (found != state_->files.end()) {
                file = found->second;
                // This request keeps the copy with the cut, while the map gets one without it.
                // Both happen under the same lock, so exactly one request is cut short.
                if (file->cutAfterBytesOnce >= 0) {
                    auto uncut = std::make_shared<ServedFile>(*file);
                    uncut->cutAfterBytesOnce = -1;
                    found->second = std::move(uncut);
                }
            }
            // Copied so that it can be called without the lock. It may block for long or call the
            // fixture's own methods, which take the same mutex.
            pause = state_->pauseHandler;
        }
        if (!file || file->status != 0) {
            const int status = file ? file->status : 404;
            response.setStatusAndReason(static_cast<HTTPResponse::HTTPStatus>(status));
            response.setContentType("text/html");
            response.send() << "<html><body>" << status << "</body></html>";
            return;
        }

        const std::int64_t size = static_cast<std::int64_t>(file->content.size());
        std::int64_t first = 0;
        std::int64_t end = size;
        const std::string rangeHeader = request.get("Range", "");
        if (!rangeHeader.empty() && !file->ignoreRange) {
            if (const std::optional<Range> range = parseRange(rangeHeader, size)) {
                // A start at or behind the end cannot be met: "bytes=10-" on a file of 10 bytes
                // gets a 416 with an empty body.
                if (range->first >= size) {
                    response.setStatusAndReason(HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE);
                    response.set("Content-Range", "bytes */" + std::to_string(size));
                    response.setContentLength(0);
                    response.send();
                    return;
                }
                first = range->first;
                // `end` is exclusive. "bytes=2-5" of 10 bytes gives first 2 and end 6, thus a
                // length of 4 and the header "bytes 2-5/10".
                end = range->last + 1;
                response.setStatusAndReason(HTTPResponse::HTTP_PARTIAL_CONTENT);
                response.set("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(end - 1) + "/" +
                                                  std::to_string(size));
            }
        }
        response.setContentType(file->contentType);
        if (!file->contentEncoding.empty()) {
            response.set("Content-Encoding", file->contentEncoding);
        }
        response.setContentLength64(end - first);
        std::int64_t stopAt = end;
        // The content length already promises the whole range, so the client notices the missing
        // bytes when the connection closes. The cut counts from the start of the range: first 40
        // and a cut after 30 stop at 70.
        if (file->cutAfterBytesOnce >= 0) {
            stopAt = std::min(end, first + file->cutAfterBytesOnce);
            response.setKeepAlive(false);
        }

        // The status line and headers leave with the first body bytes, and the body leaves in as
        // few system calls as the socket takes: the response stream would send 4 KiB pieces.
        std::ostringstream head;
        response.write(head);
        std::string pending = head.str();
        const int socket = dynamic_cast<Poco::Net::HTTPServerRequestImpl&>(request).socket().impl()->sockfd();
        // A HEAD answer carries the headers, with the full content length, and no body.
        if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD) {
            stopAt = first;
        }
        std::int64_t sent = first;
        // `offset` counts from the start of the file, not of the range. The first call also sends
        // the headers, even when it has no body bytes to send.
        auto sendUpTo = [&](std::int64_t offset) {
            if (!sendAll(socket, pending, file->content.data() + sent, static_cast<std::size_t>(offset - sent))) {
                return false;
            }
            pending.clear();
            sent = offset;
            return true;
        };
        std::vector<std::int64_t> pauses = file->pauseAt;
        std::sort(pauses.begin(), pauses.end());
        for (std::int64_t pauseOffset : pauses) {
            // Skips pauses outside the part being sent: an answer that starts at 50 ignores a
            // pause at 10.
            if (pauseOffset < sent || pauseOffset > stopAt) {
                continue;
            }
            if (!sendUpTo(pauseOffset)) {
                // The answer is incomplete, so the connection must not serve another request.
                response.setKeepAlive(false);
                return;
            }
            if (pause) {
                // Runs on the server's thread once the bytes before the offset are handed to the
                // socket, and holds up the rest of this answer until it returns.
                pause(path, pauseOffset);
            }
        }
        if (!sendUpTo(stopAt)) {
            response.setKeepAlive(false);
        }
    }

private:
    std::shared_ptr<HttpFixture::State> state_;
};

class HandlerFactory : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit HandlerFactory(std::shared_ptr<HttpFixture::State> state) : state_(std::move(state)) {}
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        // The Poco server takes ownership and deletes the handler after the request.
        return new FileHandler(state_);
    }

private:
    std::shared_ptr<HttpFixture::State> state_;
};

} // namespace

HttpFixture::HttpFixture() : state_(std::make_shared<State>()) {
    // Port 0 lets the system pick a free port, which is read back on the next line.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    port_ = socket.address().port();
    auto* params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(true);
    // An answer held in a pause handler occupies one of these four threads.
    params->setMaxThreads(4);
    server_ = std::make_unique<Poco::Net::HTTPServer>(new HandlerFactory(state_), socket, params);
    server_->start();
}

HttpFixture::~HttpFixture() {
    // Aborts open connections, so that a client keeping one alive does not hold up the end of the
    // test.
    server_->stopAll(true);
}

std::string HttpFixture::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpFixture::serve(const std::string& path, ServedFile file) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->files[path] = std::make_shared<const ServedFile>(std::move(file));
}

void HttpFixture::serve(const std::string& path, std::string content) {
    ServedFile file;
    file.content = std::move(content);
    serve(path, std::move(file));
}

// `edit` works on a copy, and answers already running keep the old content. It is called under the
// lock and must not call the fixture back, as the mutex is not recursive. A path that was never
// served makes at() throw.
void HttpFixture::change(const std::string& path, const std::function<void(ServedFile&)>& edit) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto edited = std::make_shared<ServedFile>(*state_->files.at(path));
    edit(*edited);
    state_->files[path] = std::move(edited);
}

void HttpFixture::setPauseHandler(PauseHandler handler) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->pauseHandler = std::move(handler);
}

std::vector<RecordedRequest> HttpFixture::requests() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->requests;
}

std::vector<RecordedRequest> HttpFixture::requestsFor(const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (const RecordedRequest& request : requests()) {
        // Compares the decoded path without the query: "/my%20data/manifest.json?v=1" is found as
        // "/my data/manifest.json".
        if (Poco::URI(request.uri).getPath() == path) {
            matching.push_back(request);
        }
    }
    return matching;
}

// Forgets the recorded requests only; the served files and the pause handler stay.
void HttpFixture::clearRequests() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->requests.clear();
}

} // namespace filemirror::testing

#pragma once
// A small HTTP server on 127.0.0.1 (ephemeral port) that serves files from memory, honours byte
// ranges, records every request and can misbehave on demand. Each answer leaves in one socket
// write (one per pause), as fast as the client takes it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Poco::Net {
class HTTPServer;
}

namespace filemirror::testing {

struct RecordedRequest {
    std::string method;
    std::string uri;        // as sent, still percent-encoded
    std::string range;      // the "Range" header; empty when absent
    std::string userAgent;  // the "User-Agent" header; empty when absent
};

struct ServedFile {
    std::string content;
    std::string contentType = "application/octet-stream";
    std::string contentEncoding;          // sent as "Content-Encoding" when not empty
    bool ignoreRange = false;             // always answer 200 with the whole content
    std::int64_t cutAfterBytesOnce = -1;  // next answer closes the connection after this many body bytes
    int status = 0;                       // when set, answer this status with a small HTML page
    std::vector<std::int64_t> pauseAt;    // content offsets at which the pause handler runs mid-body
};

class HttpFixture {
public:
    // Called on a server thread after the body bytes before `offset` were sent and flushed.
    using PauseHandler = std::function<void(const std::string& path, std::int64_t offset)>;

    HttpFixture();
    ~HttpFixture();
    HttpFixture(const HttpFixture&) = delete;
    HttpFixture& operator=(const HttpFixture&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;

    // `path` is the decoded URL path ("/m/content/a b.txt").
    void serve(const std::string& path, ServedFile file);
    void serve(const std::string& path, std::string content);
    void change(const std::string& path, const std::function<void(ServedFile&)>& edit);
    void setPauseHandler(PauseHandler handler);

    std::vector<RecordedRequest> requests() const;
    // Requests whose decoded path equals `path`.
    std::vector<RecordedRequest> requestsFor(const std::string& path) const;
    void clearRequests();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
    int port_ = 0;
};

} // namespace filemirror::testing

#include "community_server.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <sys/stat.h>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>

#include "account_rules.h"
#include "api_handler.h"
#include "connection_watcher.h"
#include "deadline_watch.h"
#include "hexrt/log.h"
#include "log_text.h"
#include "mirror_handler.h"
#include "origin_check.h"
#include "request_head.h"

namespace fs = std::filesystem;
using Poco::Net::HTTPResponse;

namespace community {

namespace {

using Clock = linkmoor::DeadlineWatch::Clock;

// What a handler tells the connection that it serves.
struct ServedRequest {
    linkmoor::ScopedDeadline& deadline;
    const ConnectionLimits& limits;
    bool bodyIsRead = false;
};

// The request that this thread serves.
thread_local ServedRequest* currentRequest = nullptr;

// Names the thread's request while it is served.
struct CurrentRequest {
    explicit CurrentRequest(ServedRequest& request) { currentRequest = &request; }
    ~CurrentRequest() { currentRequest = nullptr; }
    CurrentRequest(const CurrentRequest&) = delete;
    CurrentRequest& operator=(const CurrentRequest&) = delete;
};

// Answers that do not read the request's body end the connection: its bytes are never taken for
// the next request.
class RefusingHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit RefusingHandler(HTTPResponse::HTTPStatus status) : status_(status) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        hexrt::log::Logger::log(hexrt::log::Warning, "refused %s %s: %s", escapedForLog(request.getMethod()),
                                escapedForLog(request.getURI()), static_cast<int>(status_));
        response.setKeepAlive(false);
        response.setStatusAndReason(status_);
        response.setContentLength(0);
        response.send();
    }

private:
    HTTPResponse::HTTPStatus status_;
};

// A request turned away because the service is busy; the busy tally counts it.
class BusyHandler : public Poco::Net::HTTPRequestHandler {
public:
    void handleRequest(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) override {
        response.setKeepAlive(false);
        sendBusy(response);
    }
};

bool hasBody(const Poco::Net::HTTPRequest& request) {
    return request.getChunkedTransferEncoding() || (request.hasContentLength() && request.getContentLength64() != 0);
}

// A mirror answer, with the catalog it began with. A large answer holds one of the slots (counted
// by `active`) for as long as its handler lives.
class MirrorSlotHandler : public Poco::Net::HTTPRequestHandler {
public:
    MirrorSlotHandler(std::shared_ptr<const MirrorCatalog> catalog, std::atomic<int>* active)
        : catalog_(std::move(catalog)), inner_(*catalog_), active_(active) {}
    ~MirrorSlotHandler() override {
        if (active_) {
            --*active_;
        }
    }
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        // Mirror requests have no body; one that comes with a body is answered and ends the connection.
        if (hasBody(request)) {
            response.setKeepAlive(false);
        } else {
            requestIsRead();
        }
        longAnswerBegins();
        inner_.handleRequest(request, response);
    }

private:
    std::shared_ptr<const MirrorCatalog> catalog_;  // the catalog of the whole answer
    MirrorHandler inner_;
    std::atomic<int>* active_;  // null for a small answer, which holds no slot
};

} // namespace

class Router : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Router(const CommunityContext& context, const ConnectionLimits& limits) : context_(context), limits_(limits) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest& request) override {
        // Only pages of this machine may talk to the service: a foreign Host is DNS rebinding, a
        // foreign Origin a web page the user happens to have open. A request without a Host names none.
        if (!isLoopbackHost(request.get(Poco::Net::HTTPRequest::HOST, "")) ||
            (request.has("Origin") && !isLoopbackOrigin(request.get("Origin")))) {
            return new RefusingHandler(HTTPResponse::HTTP_FORBIDDEN);
        }
        const std::string& uri = request.getURI();
        if (uri.compare(0, 8, "/mirror/") == 0) {
            std::shared_ptr<const MirrorCatalog> catalog = context_.mirror->current();
            // The manifests and small files are never held back by large downloads.
            if (!MirrorHandler(*catalog).isLargeAnswer(request)) {
                return new MirrorSlotHandler(std::move(catalog), nullptr);
            }
            if (++activeMirror_ > limits_.maxMirrorTransfers) {
                --activeMirror_;
                context_.busy->add(BusyTally::MirrorSlots);
                return new BusyHandler();
            }
            return new MirrorSlotHandler(std::move(catalog), &activeMirror_);
        }
        return new ApiHandler(context_);
    }

private:
    const CommunityContext& context_;
    const ConnectionLimits& limits_;
    std::atomic<int> activeMirror_{0};
};

// What the workers share: the request handlers and every connection that a worker serves, so
// that stopping can end them all.
struct ConnectionHub {
    ConnectionHub(Poco::Net::HTTPServerParams::Ptr params, Poco::SharedPtr<Router> router,
                  const ConnectionLimits& limits)
        : params(std::move(params)), router(std::move(router)), limits(limits) {}

    // False once the service stops: the connection ends at once.
    bool begin(const Poco::Net::StreamSocket& socket, std::uint64_t& id) {
        std::lock_guard lock(liveMutex);
        if (stopped) {
            return false;
        }
        id = nextLiveId++;
        live.emplace(id, socket);
        return true;
    }
    void end(std::uint64_t id) {
        std::lock_guard lock(liveMutex);
        live.erase(id);
    }
    void stopAll() {
        std::lock_guard lock(liveMutex);
        stopped = true;
        for (auto& [id, socket] : live) {
            try {
                socket.shutdown();
            } catch (const Poco::Exception&) {
                // Closed already.
            }
        }
    }

    Poco::Net::HTTPServerParams::Ptr params;
    Poco::SharedPtr<Router> router;
    const ConnectionLimits& limits;
    ConnectionWatcher* watcher = nullptr;
    std::atomic<long> answered{0};  // requests answered so far

private:
    std::mutex liveMutex;
    std::map<std::uint64_t, Poco::Net::StreamSocket> live;
    std::uint64_t nextLiveId = 1;
    bool stopped = false;
};

namespace {

// Reads and writes the connection's socket for one request and leaves it open: the connection
// closes it.
class ConnectionSession : public Poco::Net::HTTPServerSession {
public:
    using HTTPServerSession::HTTPServerSession;
    ~ConnectionSession() override { detachSocket(); }
};

void sendMalformed(ConnectionSession& session) {
    const std::string text = answerOf(64, "The request is malformed.").toString(false);
    Poco::Net::HTTPServerResponseImpl response(session);
    response.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
    response.setStatusAndReason(HTTPResponse::HTTP_BAD_REQUEST);
    response.setKeepAlive(false);
    response.setContentType("application/json");
    response.setContentLength(static_cast<std::streamsize>(text.size()));
    response.send() << text;
}

// Serves the request whose head the watcher has read, on a worker thread, under the request's
// deadlines; then gives the connection back to the watcher when it may take another.
class RequestServing {
public:
    explicit RequestServing(ConnectionHub& hub) : hub_(hub), limits_(hub.limits) {}

    void operator()(std::unique_ptr<Connection> connection) {
        std::uint64_t id = 0;
        if (!hub_.begin(connection->socket(), id)) {
            return;
        }
        bool mayContinue = false;
        try {
            linkmoor::ScopedDeadline deadline(connection->socket(), connection->deadline);
            mayContinue = serveOne(*connection, deadline);
            mayContinue = !deadline.release() && mayContinue;
        } catch (const std::exception&) {
            // The connection has failed or was cut at its deadline.
        }
        hub_.end(id);
        if (mayContinue) {
            hub_.watcher->giveBack(std::move(connection));
        }
    }

private:
    // True when the connection may take another request.
    bool serveOne(Connection& connection, linkmoor::ScopedDeadline& deadline) {
        ConnectionSession session(connection.socket(), hub_.params);
        ServedRequest state{deadline, limits_};
        const CurrentRequest current(state);
        Poco::Net::HTTPServerResponseImpl response(session);
        std::unique_ptr<Poco::Net::HTTPServerRequestImpl> request;
        // The head is among the bytes read ahead; parsing it never waits for the client. What the
        // parser would take leniently is refused before it looks.
        if (!isWellFormedHead(connection.readAhead().readAhead())) {
            sendMalformed(session);
            return false;
        }
        connection.readAhead().setAheadOnly(true);
        try {
            request = std::make_unique<Poco::Net::HTTPServerRequestImpl>(response, session, hub_.params.get());
        } catch (const Poco::Net::NoMessageException&) {
            return false;  // the client has ended the connection
        } catch (const Poco::Net::MessageException&) {
            sendMalformed(session);
            return false;
        } catch (const Poco::SyntaxException&) {
            sendMalformed(session);
            return false;
        }
        connection.readAhead().setAheadOnly(false);
        // A head cut short (longer than the watcher reads) is no request.
        if (connection.readAhead().hasRunDry() || !isFramed(*request)) {
            sendMalformed(session);
            return false;
        }
        response.setDate(Poco::Timestamp());
        response.setVersion(request->getVersion());
        ++connection.served;
        response.setKeepAlive(connection.served < limits_.maxRequestsPerConnection && request->getKeepAlive());
        const std::unique_ptr<Poco::Net::HTTPRequestHandler> handler(hub_.router->createRequestHandler(*request));
        try {
            handler->handleRequest(*request, response);
        } catch (const std::exception& e) {
            hexrt::log::Logger::log(hexrt::log::Error, "%s %s: %s", escapedForLog(request->getMethod()),
                                    escapedForLog(request->getURI()), e.what());
            if (!response.sent()) {
                response.setKeepAlive(false);
                response.setStatusAndReason(HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
                response.setContentLength(0);
                response.send();
            }
            return false;
        }
        ++hub_.answered;
        // No byte of a body that the handler did not read is taken for a request.
        if (!response.getKeepAlive() || (!state.bodyIsRead && hasBody(*request))) {
            return false;
        }
        // What the session took from the socket past this request begins the next one.
        Poco::Buffer<char> rest(0);
        session.drainBuffer(rest);
        connection.readAhead().putBack(rest.begin(), rest.size());
        return true;
    }

    ConnectionHub& hub_;
    const ConnectionLimits& limits_;
};

// A folder the service creates is private; one that the user gave keeps its mode.
void prepareDataDir(const std::string& dir) {
    std::error_code error;
    if (fs::is_directory(dir, error)) {
        return;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot create the data folder " + dir);
    }
    if (!fs::is_directory(dir, error)) {
        throw std::runtime_error("cannot prepare the data folder " + dir);
    }
}

// The mirror must never serve the service's own files.
void checkMirrorFolder(const std::string& mirrorDir, const std::string& dataDir) {
    if (mirrorDir.empty()) {
        return;
    }
    const fs::path mirror = fs::weakly_canonical(mirrorDir);
    const fs::path data = fs::weakly_canonical(dataDir);
    const fs::path relative = data.lexically_relative(mirror);
    if (!relative.empty() && *relative.begin() != "..") {
        throw std::runtime_error("the mirror folder " + mirrorDir + " holds the data folder " + dataDir);
    }
}

CommunityConfig configOf(const ServerOptions& options) {
    std::string path = options.configPath;
    if (path.empty()) {
        path = options.dataDir + "/community.json";
        if (!fs::exists(path)) {
            return CommunityConfig();
        }
    }
    return loadCommunityConfig(path);
}

} // namespace

void requestIsRead() {
    if (currentRequest) {
        currentRequest->bodyIsRead = true;
        currentRequest->deadline.move(Clock::now() + currentRequest->limits.longAnswerDeadline);
    }
}

void answerBegins() {
    if (currentRequest) {
        currentRequest->deadline.move(Clock::now() + currentRequest->limits.answerDeadline);
    }
}

void sendBusy(Poco::Net::HTTPServerResponse& response) {
    response.setStatusAndReason(HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
    response.set("Retry-After", "1");
    response.setContentLength(0);
    response.send();
}

void longAnswerBegins() {
    if (currentRequest) {
        currentRequest->deadline.move(Clock::now() + currentRequest->limits.longAnswerDeadline);
    }
}

CommunityServer::CommunityServer(const ServerOptions& options)
    : limits_(options.limits), requestMemory_(options.limits.requestMemoryBytes), busy_(options.limits.busyLogPeriod) {
    if (options.dataDir.empty()) {
        throw std::runtime_error("no data folder given");
    }
    prepareDataDir(options.dataDir);
    lock_ = std::make_unique<DataFolderLock>(options.dataDir);
    checkMirrorFolder(options.mirrorDir, options.dataDir);
    context_.config = configOf(options);
    limits_.requestDeadline = context_.config.requestDeadline.value_or(limits_.requestDeadline);
    limits_.keepAliveIdle = context_.config.keepAliveIdle.value_or(limits_.keepAliveIdle);
    // The hash that unknown names are checked against is made now, so that the first login of an
    // unknown name costs one derivation like every other refused login, not two.
    dummyHash(context_.config.passwordIterations);
    store_ = std::make_unique<CommunityStore>(options.dataDir + "/community.sqlite",
                                              context_.config.sessionLifetimeSeconds);
    mirror_ = std::make_unique<ServedMirror>(options.mirrorDir, options.dataDir, *store_, options.compareRefresh);
    context_.store = store_.get();
    context_.logins = &logins_;
    context_.mirror = mirror_.get();
    context_.requestMemory = &requestMemory_;
    context_.busy = &busy_;

    // Without SO_REUSEPORT: a second service on a port in use fails instead of sharing it.
    Poco::Net::ServerSocket socket;
    socket.bind(Poco::Net::SocketAddress("127.0.0.1", options.port), true, false);
    socket.listen(256);
    port_ = socket.address().port();
    context_.hosts = context_.config.hosts;
    if (context_.hosts.empty()) {
        context_.hosts.push_back("http://127.0.0.1:" + std::to_string(port_) + "/mirror/manifest.json");
    }

    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(true);
    params->setTimeout(Poco::Timespan(std::chrono::microseconds(limits_.requestDeadline).count()));
    hub_ = std::make_unique<ConnectionHub>(params, new Router(context_, limits_), limits_);
    watcher_ = std::make_unique<ConnectionWatcher>(socket, limits_, queue_, hub_->answered, busy_);
    hub_->watcher = watcher_.get();
    for (int i = 0; i < limits_.maxThreads; ++i) {
        workers_.emplace_back([this] {
            RequestServing serve(*hub_);
            while (std::unique_ptr<Connection> connection = queue_.pop()) {
                serve(std::move(connection));
            }
        });
    }
}

CommunityServer::~CommunityServer() {
    // Every connection ends and its worker finishes before the store and the mirror go.
    watcher_->stop();
    queue_.stop();
    hub_->stopAll();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

} // namespace community

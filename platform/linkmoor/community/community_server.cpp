#include "community_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>

#include "account_rules.h"
#include "api_handler.h"
#include "deadline_watch.h"
#include "header_fields.h"
#include "hexrt/log.h"
#include "idle_connections.h"
#include "log_text.h"
#include "mirror_handler.h"
#include "origin_check.h"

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

void sendBusy(Poco::Net::HTTPServerResponse& response) {
    response.setStatusAndReason(HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
    response.set("Retry-After", "1");
    response.setContentLength(0);
    response.send();
}

// Answers that do not read the request's body end the connection: its bytes are never taken for
// the next request.
class RefusingHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit RefusingHandler(HTTPResponse::HTTPStatus status) : status_(status) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        hexrt::log::Logger::log(hexrt::log::Warning, "refused %s %s: %s", escapedForLog(request.getMethod()),
                                escapedForLog(request.getURI()), static_cast<int>(status_));
        response.setKeepAlive(false);
        if (status_ == HTTPResponse::HTTP_SERVICE_UNAVAILABLE) {
            sendBusy(response);
            return;
        }
        response.setStatusAndReason(status_);
        response.setContentLength(0);
        response.send();
    }

private:
    HTTPResponse::HTTPStatus status_;
};

bool hasBody(const Poco::Net::HTTPRequest& request) {
    return request.getChunkedTransferEncoding() || (request.hasContentLength() && request.getContentLength64() != 0);
}

// Mirror answers hold a slot for as long as their handler lives.
class MirrorSlotHandler : public Poco::Net::HTTPRequestHandler {
public:
    MirrorSlotHandler(std::shared_ptr<const MirrorCatalog> catalog, std::atomic<int>& active)
        : catalog_(std::move(catalog)), inner_(*catalog_), active_(active) {}
    ~MirrorSlotHandler() override { --active_; }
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
    std::atomic<int>& active_;
};

} // namespace

class Router : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Router(const CommunityContext& context, const ConnectionLimits& limits) : context_(context), limits_(limits) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest& request) override {
        // Only pages of this machine may talk to the service: a foreign Host is DNS rebinding, a
        // foreign Origin a web page the user happens to have open.
        if (!isLoopbackHost(request.getHost()) ||
            (request.has("Origin") && !isLoopbackOrigin(request.get("Origin")))) {
            return new RefusingHandler(HTTPResponse::HTTP_FORBIDDEN);
        }
        const std::string& uri = request.getURI();
        if (uri.compare(0, 8, "/mirror/") == 0) {
            if (++activeMirror_ > limits_.maxMirrorTransfers) {
                --activeMirror_;
                return new RefusingHandler(HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
            }
            return new MirrorSlotHandler(context_.mirror->current(), activeMirror_);
        }
        return new ApiHandler(context_);
    }

private:
    const CommunityContext& context_;
    const ConnectionLimits& limits_;
    std::atomic<int> activeMirror_{0};
};

// What the connections share: the request handlers, the threads' occupancy, the idle
// connections and every live one, so that stopping can end them all.
struct ConnectionHub {
    ConnectionHub(Poco::Net::HTTPServerParams::Ptr params, Poco::SharedPtr<Router> router,
                  const ConnectionLimits& limits)
        : params(std::move(params)), router(std::move(router)), limits(limits) {}

    // New connections wait for a thread.
    bool threadsAreScarce() const { return dispatcher && dispatcher->queuedConnections() > 0; }

    // False once the service stops: the connection ends at once.
    bool begin(const Poco::Net::StreamSocket& socket, std::uint64_t& id) {
        std::lock_guard lock(liveMutex);
        if (stopped) {
            return false;
        }
        id = nextLiveId++;
        live.emplace(id, socket);
        ++running;
        return true;
    }
    void end(std::uint64_t id) {
        std::lock_guard lock(liveMutex);
        live.erase(id);
        --running;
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
    Poco::Net::TCPServerDispatcher* dispatcher = nullptr;
    IdleConnections idle;
    std::atomic<int> running{0};     // connections that hold a thread
    std::atomic<long> answered{0};  // requests answered so far

private:
    std::mutex liveMutex;
    std::map<std::uint64_t, Poco::Net::StreamSocket> live;
    std::uint64_t nextLiveId = 1;
    bool stopped = false;
};

namespace {

// Gives the session's read buffer to the connection: bytes in it are the next request.
class ConnectionSession : public Poco::Net::HTTPServerSession {
public:
    using HTTPServerSession::HTTPServerSession;
    using HTTPServerSession::buffered;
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

// A request whose length is not one non-negative number cannot be framed.
bool isFramed(const Poco::Net::HTTPRequest& request) {
    const std::vector<std::string> lengths = fieldValues(request, Poco::Net::HTTPMessage::CONTENT_LENGTH);
    if (lengths.empty()) {
        return true;
    }
    if (lengths.size() > 1) {
        return false;
    }
    const std::string& text = lengths.front();
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Serves the requests of one connection under its deadlines. Between requests it waits idle, and
// gives way when new connections wait for a thread.
class ServedConnection : public Poco::Net::TCPServerConnection {
public:
    ServedConnection(const Poco::Net::StreamSocket& socket, ConnectionHub& hub)
        : TCPServerConnection(socket), hub_(hub), limits_(hub.limits) {}

    void run() override {
        std::uint64_t id = 0;
        if (!hub_.begin(socket(), id)) {
            return;
        }
        linkmoor::ScopedDeadline deadline(socket(), Clock::now() + limits_.requestDeadline);
        try {
            serve(deadline);
        } catch (const std::exception&) {
            // The connection has failed or was cut at its deadline.
        }
        hub_.end(id);
    }

private:
    void serve(linkmoor::ScopedDeadline& deadline) {
        ConnectionSession session(socket(), hub_.params);
        socket().setSendTimeout(Poco::Timespan(std::chrono::microseconds(limits_.sendStall).count()));
        for (int served = 0; served < limits_.maxRequestsPerConnection; ++served) {
            if (served > 0) {
                deadline.move(Clock::now() + limits_.keepAliveIdle + limits_.requestDeadline);
                if (!awaitNextRequest(session)) {
                    return;
                }
                deadline.move(Clock::now() + limits_.requestDeadline);
            }
            ServedRequest state{deadline, limits_};
            const CurrentRequest current(state);
            if (!serveOne(session, state, served + 1 < limits_.maxRequestsPerConnection)) {
                return;
            }
        }
    }

    bool awaitNextRequest(ConnectionSession& session) {
        if (session.buffered() > 0) {
            return true;
        }
        const Poco::Timespan noWait(0);
        if (hub_.threadsAreScarce() && !socket().poll(noWait, Poco::Net::Socket::SELECT_READ)) {
            return false;
        }
        const IdleConnections::Id id = hub_.idle.rest(socket());
        bool ready = false;
        try {
            ready = socket().poll(Poco::Timespan(std::chrono::microseconds(limits_.keepAliveIdle).count()),
                                  Poco::Net::Socket::SELECT_READ);
        } catch (const Poco::Exception&) {
            ready = false;
        }
        return hub_.idle.wake(id) && ready;
    }

    // Serves one request; true when the connection may take another.
    bool serveOne(ConnectionSession& session, ServedRequest& state, bool mayKeepAlive) {
        Poco::Net::HTTPServerResponseImpl response(session);
        std::unique_ptr<Poco::Net::HTTPServerRequestImpl> request;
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
        if (!isFramed(*request)) {
            sendMalformed(session);
            return false;
        }
        response.setDate(Poco::Timestamp());
        response.setVersion(request->getVersion());
        response.setKeepAlive(mayKeepAlive && request->getKeepAlive() && session.canKeepAlive() &&
                              !hub_.threadsAreScarce());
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
        return response.getKeepAlive() && (state.bodyIsRead || !hasBody(*request));
    }

    ConnectionHub& hub_;
    const ConnectionLimits& limits_;
};

class ServedConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    explicit ServedConnectionFactory(ConnectionHub& hub) : hub_(hub) {}

    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override {
        return new ServedConnection(socket, hub_);
    }

private:
    ConnectionHub& hub_;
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

// Accepts connections and hands them to the worker threads. When every thread is taken, the
// connection that has waited longest for its next request is closed to make room. When none
// waits, a new connection is answered 503 at once, instead of waiting or being reset, while 32
// connections wait for a thread and more than the service has answered in the last two seconds
// (or 256 in any case).
class Acceptor {
public:
    Acceptor(const Poco::Net::ServerSocket& socket, ConnectionHub& hub)
        : socket_(socket), hub_(hub), thread_([this] { run(); }) {}
    ~Acceptor() {
        stopped_ = true;
        thread_.join();
    }

    static constexpr int kLongestQueue = 256;

private:
    void run() {
        while (!stopped_) {
            try {
                if (!socket_.poll(Poco::Timespan(0, 100000), Poco::Net::Socket::SELECT_READ)) {
                    continue;
                }
                Poco::Net::StreamSocket connection = socket_.acceptConnection();
                connection.setNoDelay(true);
                const int queued = hub_.dispatcher->queuedConnections();
                const bool threadsTaken = hub_.running + queued >= hub_.limits.maxThreads;
                if (threadsTaken && hub_.idle.closeOldest()) {
                    hub_.dispatcher->enqueue(connection);
                } else if (isQueueTooLong(queued)) {
                    answerBusy(connection);
                } else {
                    hub_.dispatcher->enqueue(connection);
                }
            } catch (const Poco::Exception& e) {
                hexrt::log::Logger::log(hexrt::log::Warning, "accept: %s", e.displayText());
            }
        }
    }

    // A queue that the threads work off quickly is no reason to turn a connection away.
    bool isQueueTooLong(int queued) {
        const auto now = Clock::now();
        const long answered = hub_.answered;
        while (!answeredBefore_.empty() && answeredBefore_.front().first < now - kRateWindow) {
            answeredBefore_.pop_front();
        }
        answeredBefore_.emplace_back(now, answered);
        const long recently = answered - answeredBefore_.front().second;
        return queued >= kLongestQueue || (queued >= hub_.limits.maxQueuedConnections && queued > recently);
    }

    static void answerBusy(Poco::Net::StreamSocket& connection) {
        static const std::string kBusy =
            "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        try {
            connection.setSendTimeout(Poco::Timespan(0, 100000));
            connection.sendBytes(kBusy.data(), static_cast<int>(kBusy.size()));
            connection.shutdownSend();
            // Taking the request that has arrived lets the close end cleanly instead of with a reset.
            char scratch[4096];
            if (connection.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ)) {
                connection.receiveBytes(scratch, sizeof scratch);
            }
        } catch (const Poco::Exception&) {
            // The client has gone; nothing to tell it.
        }
        connection.close();
    }

    static constexpr std::chrono::milliseconds kRateWindow{2000};

    Poco::Net::ServerSocket socket_;
    ConnectionHub& hub_;
    std::deque<std::pair<Clock::time_point, long>> answeredBefore_;  // the answered count at each accept
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

void requestIsRead() {
    if (currentRequest) {
        currentRequest->bodyIsRead = true;
        currentRequest->deadline.move(Clock::now() + currentRequest->limits.answerDeadline);
    }
}

void longAnswerBegins() {
    if (currentRequest) {
        currentRequest->deadline.move(Clock::now() + currentRequest->limits.longAnswerDeadline);
    }
}

CommunityServer::CommunityServer(const ServerOptions& options)
    : limits_(options.limits), threads_(4, options.limits.maxThreads) {
    if (options.dataDir.empty()) {
        throw std::runtime_error("no data folder given");
    }
    prepareDataDir(options.dataDir);
    lock_ = std::make_unique<DataFolderLock>(options.dataDir);
    checkMirrorFolder(options.mirrorDir, options.dataDir);
    context_.config = configOf(options);
    // The hash that unknown names are checked against is made now, so that the first login of an
    // unknown name costs one derivation like every other refused login, not two.
    dummyHash(context_.config.passwordIterations);
    store_ = std::make_unique<CommunityStore>(options.dataDir + "/community.sqlite",
                                              context_.config.sessionLifetimeSeconds);
    mirror_ = std::make_unique<ServedMirror>(options.mirrorDir, options.dataDir, *store_, options.compareRefresh);
    context_.store = store_.get();
    context_.logins = &logins_;
    context_.mirror = mirror_.get();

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
    params->setMaxThreads(limits_.maxThreads);
    // The acceptor answers 503 before this queue is full.
    params->setMaxQueued(Acceptor::kLongestQueue + limits_.maxThreads);
    hub_ = std::make_unique<ConnectionHub>(params, new Router(context_, limits_), limits_);
    dispatcher_ = new Poco::Net::TCPServerDispatcher(new ServedConnectionFactory(*hub_), threads_, params);
    hub_->dispatcher = dispatcher_;
    acceptor_ = std::make_unique<Acceptor>(socket, *hub_);
}

CommunityServer::~CommunityServer() {
    // Every connection ends and its thread finishes before the store and the mirror go.
    acceptor_.reset();
    dispatcher_->stop();
    hub_->stopAll();
    threads_.joinAll();
    dispatcher_->release();
}

} // namespace community

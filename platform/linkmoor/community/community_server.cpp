#include "community_server.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>

#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerConnection.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <thread>

#include "api_handler.h"
#include "deadline_watch.h"
#include "hexrt/log.h"
#include "log_text.h"
#include "mirror_handler.h"
#include "origin_check.h"

namespace fs = std::filesystem;
using Poco::Net::HTTPResponse;

namespace community {

namespace {

using Clock = linkmoor::DeadlineWatch::Clock;

// The deadline of the connection that this thread serves.
thread_local linkmoor::ScopedDeadline* currentDeadline = nullptr;

void sendBusy(Poco::Net::HTTPServerResponse& response) {
    response.setStatusAndReason(HTTPResponse::HTTP_SERVICE_UNAVAILABLE);
    response.set("Retry-After", "1");
    response.setContentLength(0);
    response.send();
}

// Moves the connection's deadline once the handler is done: the next request has the idle time
// to begin and the request deadline to arrive.
class GuardedHandler : public Poco::Net::HTTPRequestHandler {
public:
    GuardedHandler(Poco::Net::HTTPRequestHandler* inner, const ConnectionLimits& limits)
        : inner_(inner), limits_(limits) {}

    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        inner_->handleRequest(request, response);
        if (currentDeadline) {
            currentDeadline->move(Clock::now() + limits_.keepAliveIdle + limits_.requestDeadline);
        }
    }

private:
    std::unique_ptr<Poco::Net::HTTPRequestHandler> inner_;
    const ConnectionLimits& limits_;
};

class RefusingHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit RefusingHandler(HTTPResponse::HTTPStatus status) : status_(status) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        hexrt::log::Logger::log(hexrt::log::Warning, "refused %s %s: %s", request.getMethod(),
                                escapedForLog(request.getURI()), static_cast<int>(status_));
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

// Mirror answers hold a slot for as long as they send.
class MirrorSlotHandler : public Poco::Net::HTTPRequestHandler {
public:
    MirrorSlotHandler(std::shared_ptr<const MirrorCatalog> catalog, std::atomic<int>& active)
        : catalog_(std::move(catalog)), inner_(*catalog_), active_(active) {}
    void handleRequest(Poco::Net::HTTPServerRequest& request, Poco::Net::HTTPServerResponse& response) override {
        requestIsRead();
        inner_.handleRequest(request, response);
        --active_;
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
        return new GuardedHandler(innerHandler(request), limits_);
    }

    // Ends every connection, also those that wait for a request.
    void stopConnections() { serverStopped(this, true); }

private:
    Poco::Net::HTTPRequestHandler* innerHandler(const Poco::Net::HTTPServerRequest& request) {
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

    const CommunityContext& context_;
    const ConnectionLimits& limits_;
    std::atomic<int> activeMirror_{0};
};

namespace {

class GuardedConnection : public Poco::Net::HTTPServerConnection {
public:
    GuardedConnection(const Poco::Net::StreamSocket& socket, Poco::Net::HTTPServerParams::Ptr params,
                      Poco::SharedPtr<Router> router, const ConnectionLimits& limits)
        : HTTPServerConnection(socket, params, router), limits_(limits) {}

    void run() override {
        linkmoor::ScopedDeadline deadline(socket(), Clock::now() + limits_.requestDeadline);
        currentDeadline = &deadline;
        HTTPServerConnection::run();
        currentDeadline = nullptr;
    }

private:
    const ConnectionLimits& limits_;
};

class GuardedConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    GuardedConnectionFactory(Poco::Net::HTTPServerParams::Ptr params, Poco::SharedPtr<Router> router,
                             const ConnectionLimits& limits)
        : params_(params), router_(router), limits_(limits) {}

    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override {
        return new GuardedConnection(socket, params_, router_, limits_);
    }

private:
    Poco::Net::HTTPServerParams::Ptr params_;
    Poco::SharedPtr<Router> router_;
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

// Accepts connections and hands them to the worker threads; while the queue before the workers
// is long, a new connection is answered 503 at once instead of waiting or being reset.
class Acceptor {
public:
    Acceptor(const Poco::Net::ServerSocket& socket, Poco::Net::TCPServerDispatcher& dispatcher, int maxQueued)
        : socket_(socket), dispatcher_(dispatcher), maxQueued_(maxQueued), thread_([this] { run(); }) {}
    ~Acceptor() {
        stopped_ = true;
        thread_.join();
    }

private:
    void run() {
        while (!stopped_) {
            try {
                if (!socket_.poll(Poco::Timespan(0, 100000), Poco::Net::Socket::SELECT_READ)) {
                    continue;
                }
                Poco::Net::StreamSocket connection = socket_.acceptConnection();
                connection.setNoDelay(true);
                if (dispatcher_.queuedConnections() >= maxQueued_) {
                    answerBusy(connection);
                } else {
                    dispatcher_.enqueue(connection);
                }
            } catch (const Poco::Exception& e) {
                hexrt::log::Logger::log(hexrt::log::Warning, "accept: %s", e.displayText());
            }
        }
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

    Poco::Net::ServerSocket socket_;
    Poco::Net::TCPServerDispatcher& dispatcher_;
    int maxQueued_;
    std::atomic<bool> stopped_{false};
    std::thread thread_;
};

void requestIsRead() {
    if (currentDeadline) {
        currentDeadline->move(Clock::time_point::max());
    }
}

CommunityServer::CommunityServer(const ServerOptions& options) : limits_(options.limits), threads_(4, 64) {
    if (options.dataDir.empty()) {
        throw std::runtime_error("no data folder given");
    }
    prepareDataDir(options.dataDir);
    checkMirrorFolder(options.mirrorDir, options.dataDir);
    context_.config = configOf(options);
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
    params->setKeepAliveTimeout(Poco::Timespan(std::chrono::microseconds(limits_.keepAliveIdle).count()));
    params->setMaxKeepAliveRequests(limits_.maxRequestsPerConnection);
    params->setTimeout(Poco::Timespan(std::chrono::microseconds(limits_.requestDeadline).count()));
    params->setMaxThreads(64);
    // The acceptor answers 503 before this queue is full.
    params->setMaxQueued(limits_.maxQueuedConnections + 64);
    router_ = Poco::SharedPtr<Router>(new Router(context_, limits_));
    dispatcher_ = new Poco::Net::TCPServerDispatcher(new GuardedConnectionFactory(params, router_, limits_), threads_,
                                                     params);
    acceptor_ = std::make_unique<Acceptor>(socket, *dispatcher_, limits_.maxQueuedConnections);
}

CommunityServer::~CommunityServer() {
    // Every connection ends and its thread finishes before the store and the mirror go.
    acceptor_.reset();
    dispatcher_->stop();
    router_->stopConnections();
    threads_.joinAll();
    dispatcher_->release();
}

} // namespace community

#include "community_server.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <sys/stat.h>

#include <Poco/DateTime.h>
#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include "api_handler.h"
#include "mirror_handler.h"

namespace community {

namespace {

class Router : public Poco::Net::HTTPRequestHandlerFactory {
public:
    explicit Router(const CommunityContext& context) : context_(context) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest& request) override {
        const std::string& uri = request.getURI();
        if (uri.compare(0, 8, "/mirror/") == 0) {
            return new MirrorHandler(*context_.mirror);
        }
        return new ApiHandler(context_);
    }

private:
    const CommunityContext& context_;
};

void prepareDataDir(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || ::chmod(dir.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot prepare the data folder " + dir);
    }
}

CommunityConfig configOf(const ServerOptions& options) {
    std::string path = options.configPath;
    if (path.empty()) {
        path = options.dataDir + "/community.json";
        if (!std::filesystem::exists(path)) {
            return CommunityConfig();
        }
    }
    return loadCommunityConfig(path);
}

} // namespace

CommunityServer::CommunityServer(const ServerOptions& options) : threads_(2, 16) {
    if (options.dataDir.empty()) {
        throw std::runtime_error("no data folder given");
    }
    prepareDataDir(options.dataDir);
    context_.config = configOf(options);
    store_ = std::make_unique<CommunityStore>(options.dataDir + "/community.sqlite");
    const std::string now = Poco::DateTimeFormatter::format(Poco::DateTime(), Poco::DateTimeFormat::ISO8601_FORMAT);
    mirror_ = std::make_unique<MirrorCatalog>(options.mirrorDir, options.dataDir,
                                              options.dataDir + "/mirror-stream.bin", now);
    context_.store = store_.get();
    context_.mirror = mirror_.get();

    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", options.port));
    port_ = socket.address().port();
    context_.hosts = context_.config.hosts;
    if (context_.hosts.empty()) {
        context_.hosts.push_back("http://127.0.0.1:" + std::to_string(port_) + "/mirror/manifest.json");
    }

    auto* params = new Poco::Net::HTTPServerParams;
    params->setKeepAlive(true);
    params->setMaxThreads(16);
    params->setMaxQueued(64);
    params->setTimeout(Poco::Timespan(30, 0));
    server_ = std::make_unique<Poco::Net::HTTPServer>(new Router(context_), threads_, socket, params);
    server_->start();
}

CommunityServer::~CommunityServer() {
    // Every connection ends and its thread finishes before the store and the mirror go.
    server_->stopAll(true);
    threads_.joinAll();
    server_.reset();
}

} // namespace community

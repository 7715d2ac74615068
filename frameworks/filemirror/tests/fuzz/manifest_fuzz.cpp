// libFuzzer target over the mirror's manifest reader: a server on 127.0.0.1 answers the input as
// the manifest, and a mirror into a scratch folder connects to it. Every outcome must be a
// status; nothing may be thrown or go wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>

#include "filemirror/filemirror.h"

namespace {

std::mutex manifestLock;
std::string manifest;

class ManifestHandler : public Poco::Net::HTTPRequestHandler {
public:
    void handleRequest(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) override {
        std::string body;
        {
            std::lock_guard<std::mutex> lock(manifestLock);
            body = manifest;
        }
        response.setContentType("application/json");
        response.sendBuffer(body.data(), body.size());
    }
};

class ManifestHandlers : public Poco::Net::HTTPRequestHandlerFactory {
public:
    Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
        return new ManifestHandler;
    }
};

// The server and the scratch folder, for the whole run.
struct Site {
    Site() : server(new ManifestHandlers, Poco::Net::ServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0)),
                    new Poco::Net::HTTPServerParams) {
        server.start();
        target = std::filesystem::temp_directory_path() / ("filemirror_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(target);
        std::atexit([] { std::filesystem::remove_all(instance().target); });
    }
    static Site& instance() {
        static Site site;
        return site;
    }
    std::string source() const { return "http://127.0.0.1:" + std::to_string(server.port()) + "/m/manifest.json"; }

    Poco::Net::HTTPServer server;
    std::filesystem::path target;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Site& site = Site::instance();
    {
        std::lock_guard<std::mutex> lock(manifestLock);
        manifest.assign(reinterpret_cast<const char*>(data), size);
    }
    std::unique_ptr<filemirror::FileMirror> mirror(
        filemirror::FileMirrorFactory::createSync(site.source(), "file://" + site.target.string() + "/"));
    if (!mirror) {
        std::abort();
    }
    mirror->connect();
    return 0;
}

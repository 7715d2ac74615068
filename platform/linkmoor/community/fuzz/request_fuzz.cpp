// libFuzzer target over the community service's reading of requests: the input goes, as sent
// bytes, to a service on 127.0.0.1 (its request head, its JSON body, a second request behind it),
// whose answer is read until it closes the connection. Nothing may go wrong in the service.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include "community_server.h"

namespace {

// The service and its data folder, for the whole run.
struct Service {
    Service() {
        data = std::filesystem::temp_directory_path() / ("community_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(data);
        std::ofstream(data / "community.json") << R"({"password_iterations": 1000})";
        community::ServerOptions options;
        options.dataDir = data.string();
        options.port = 0;
        // Short enough that an input that stops early costs little.
        options.limits.requestDeadline = std::chrono::milliseconds(500);
        options.limits.keepAliveIdle = std::chrono::milliseconds(500);
        server = std::make_unique<community::CommunityServer>(options);
        std::atexit([] {
            instance().server.reset();
            std::filesystem::remove_all(instance().data);
        });
    }
    static Service& instance() {
        static Service service;
        return service;
    }

    std::filesystem::path data;
    std::unique_ptr<community::CommunityServer> server;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Service& service = Service::instance();
    try {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", service.server->port()));
        socket.setReceiveTimeout(Poco::Timespan(10, 0));
        socket.sendBytes(data, static_cast<int>(size));
        socket.shutdownSend();
        char answer[4096];
        while (socket.receiveBytes(answer, sizeof answer) > 0) {
        }
    } catch (const Poco::TimeoutException&) {
        // The service holds a connection it has all of past its deadlines.
        std::abort();
    } catch (const Poco::Exception&) {
        // A reset connection: the service may close on a bad request before reading all of it.
    }
    return 0;
}

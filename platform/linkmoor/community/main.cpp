// vantrel-community: the local community service on 127.0.0.1. Runs until SIGTERM or SIGINT.
//
//   vantrel-community --data <folder> [--port <n>] [--mirror <folder>] [--config <file>]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <pthread.h>
#include <sys/stat.h>

#include <Poco/Exception.h>

#include "community_server.h"
#include "hexrt/log.h"

namespace {

int usage() {
    std::cerr << "usage: vantrel-community --data <folder> [--port <n>] [--mirror <folder>] [--config <file>]\n";
    return 2;
}

// Takes a whole decimal text from 0 to 65535 and leaves `port` untouched otherwise. An empty text
// converts nothing and "80x" stops at the x, so both are refused.
bool parsePort(const char* text, std::uint16_t& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    community::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Each option takes a value, so a last argument with nothing after it ends in the usage
        // text.
        if (i + 1 >= argc) {
            return usage();
        }
        const char* value = argv[++i];
        if (option == "--data") {
            options.dataDir = value;
        } else if (option == "--mirror") {
            options.mirrorDir = value;
        } else if (option == "--config") {
            options.configPath = value;
        } else if (option == "--port") {
            if (!parsePort(value, options.port)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (options.dataDir.empty()) {
        return usage();
    }

    // Everything the service creates (database, journals, stream file) is for its user only.
    ::umask(077);

    // Set before the server is made, so the handlers below have a logger even when its constructor
    // throws.
    auto logger = std::make_shared<hexrt::log::Logger>();
    logger->addSink(std::make_shared<hexrt::LogSinkPrintf>());
    hexrt::log::Logger::setTheGlobal(logger);

    // The server's threads inherit the mask, so only sigwait below sees the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    int exitCode = 0;
    try {
        community::CommunityServer server(options);
        // Flushed at once, because stdout into a pipe is buffered and a process waiting for this
        // line would not see it while the service runs.
        std::printf("vantrel-community listening on http://127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
        std::fflush(stdout);
        int received = 0;
        // A stop signal that arrived while the server was being constructed is still pending,
        // blocked by the mask, and ends this wait immediately.
        sigwait(&stopSignals, &received);
        hexrt::log::Logger::log(hexrt::log::Info, "stopping on signal %s", received);
    } catch (const Poco::Exception& e) {
        // Poco::Exception derives from std::exception, so its handler has to stand first for
        // displayText to be used.
        hexrt::log::Logger::log(hexrt::log::Error, "vantrel-community: %s", e.displayText());
        exitCode = 1;
    } catch (const std::exception& e) {
        hexrt::log::Logger::log(hexrt::log::Error, "vantrel-community: %s", e.what());
        exitCode = 1;
    }
    // The server is local to the try block, so its destructor has run by now, with the logger
    // still in place.
    hexrt::log::Logger::setTheGlobal(nullptr);
    return exitCode;
}

#pragma once
// The community service: its store, its mirror and the HTTP server on 127.0.0.1.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "community_context.h"
#include "connection_guard.h"
#include "connection_queue.h"
#include "data_folder_lock.h"

namespace community {

struct ServerOptions {
    std::string dataDir;      // holds "community.sqlite" and the mirror's stream file; created 0700
    std::string mirrorDir;    // the folder served as test data; none when empty
    std::string configPath;   // empty: "<dataDir>/community.json" when it exists, else defaults
    std::uint16_t port = 47110;  // the client library's default; 0: any free port
    // How often at most the compare file is made again while end reports arrive.
    std::chrono::milliseconds compareRefresh = std::chrono::minutes(1);
    ConnectionLimits limits;
};

class ConnectionWatcher;
class Router;
struct ConnectionHub;

class CommunityServer {
public:
    // Opens the store, builds the mirror with the compare file and starts listening. Throws std::runtime_error or a
    // Poco exception with the reason when any of it fails, also when the mirror folder is the
    // data folder or holds it, and when another service uses the data folder.
    explicit CommunityServer(const ServerOptions& options);
    ~CommunityServer();
    CommunityServer(const CommunityServer&) = delete;
    CommunityServer& operator=(const CommunityServer&) = delete;

    std::uint16_t port() const { return port_; }
    // What the API requests in flight hold, by the service's own accounting.
    const RequestMemory& requestMemory() const { return requestMemory_; }

private:
    ConnectionLimits limits_;
    std::unique_ptr<DataFolderLock> lock_;  // released last
    std::unique_ptr<CommunityStore> store_;
    LoginThrottle logins_;
    RequestMemory requestMemory_;
    BusyTally busy_;  // counted by the handlers and the watcher, logged by the watcher
    std::unique_ptr<ServedMirror> mirror_;
    CommunityContext context_;
    std::unique_ptr<ConnectionHub> hub_;
    ConnectionQueue queue_;  // connections whose request head is complete
    std::unique_ptr<ConnectionWatcher> watcher_;
    std::vector<std::thread> workers_;
    std::uint16_t port_ = 0;
};

} // namespace community

#pragma once
// Test support: a real vantrel-community process on an ephemeral loopback port, in its own
// temporary folder, stopped and removed when the object goes.
//
//   linkmoor::testing::CommunityProcess service({.configJson = R"({"message": "hi"})"});
//   linkmoor::testing::writeClientSettings(appDataDir, service.url(), 2000);
//   linkmoor::Services::instance()->initialize(appDataDir, appDataDir, {});

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace linkmoor::testing {

// A fresh folder below $TMPDIR (or /tmp), removed with everything in it by the destructor.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "vantrel-test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// (kind, body) of each report in the service's database, in the order it stored them.
using StoredReports = std::vector<std::pair<std::string, std::string>>;

struct CommunityOptions {
    std::string mirrorDir;   // served as the test-data mirror; none when empty
    std::string configJson;  // the service's configuration file content; defaults when empty
    // A folder that keeps the packed mirror (stream file and index) from one service to the
    // next, so that a service packs only the files that changed since; none when empty.
    std::string packedMirrorDir = {};
};

class CommunityProcess {
public:
    // Starts the service and waits until it listens. Throws std::runtime_error (with the
    // service's output) when it does not start within 20 seconds, or 120 with a mirror to pack.
    // `dataDir` is the service's data folder; a fresh one in the object's folder when empty.
    explicit CommunityProcess(const CommunityOptions& options = {}, const std::string& dataDir = {});
    // Stops the service when still running.
    ~CommunityProcess();
    CommunityProcess(const CommunityProcess&) = delete;
    CommunityProcess& operator=(const CommunityProcess&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string url() const;
    // The service's own data folder (its database and stream file).
    std::string dataDir() const { return dataDir_; }
    const std::string& logPath() const { return logPath_; }
    // Everything the service has written to standard output and standard error so far.
    std::string output() const;
    // The reports the service has stored; none while its database cannot be read. The test
    // links the one SQLite library of its process (sqlite3 or sqlcipher).
    StoredReports storedReports() const;

    // Sends SIGTERM and waits for the exit (SIGKILL after 10 seconds); answers the exit status,
    // -1 when it had to be killed. A second call answers the first result.
    int stop();
    // Sends SIGKILL and waits for the end, as a crash would end the service.
    void kill();

private:
    TemporaryFolder folder_;
    std::string dataDir_;
    std::string logPath_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;
    std::uint16_t port_ = 0;
};

// A service and the process-wide linkmoor::Services pointed at it, with a fresh application data
// folder. Reporting is switched on at start; the services object stays initialised afterwards.
class ConnectedCommunity {
public:
    // Throws std::runtime_error when the service does not start or the client cannot be set up.
    explicit ConnectedCommunity(const CommunityOptions& options = {}, int timeoutMs = 5000);

    CommunityProcess& service() { return service_; }
    StoredReports storedReports() const { return service_.storedReports(); }
    const std::string& appDataDir() const { return app_.path(); }

private:
    TemporaryFolder app_;
    CommunityProcess service_;
};

// Writes "<folder>/linkmoor.json" so that linkmoor::Services::initialize(folder, ...) uses `url`.
void writeClientSettings(const std::string& folder, const std::string& url, int timeoutMs);

// The path of the vantrel-community program that this build made.
std::string communityProgramPath();

} // namespace linkmoor::testing

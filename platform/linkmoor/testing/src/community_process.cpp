#include "linkmoor/testing/community_process.h"

#include "linkmoor/services.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace linkmoor::testing {

namespace {

using namespace std::chrono_literals;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// The port from the service's line "vantrel-community listening on http://127.0.0.1:<port>"; 0 while absent.
std::uint16_t announcedPort(const std::string& output) {
    const std::string marker = "listening on http://127.0.0.1:";
    const auto at = output.find(marker);
    if (at == std::string::npos) {
        return 0;
    }
    const auto lineEnd = output.find('\n', at);
    if (lineEnd == std::string::npos) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::atoi(output.c_str() + at + marker.size()));
}

// The service's packed mirror in its data folder.
const char* const kPackedMirrorFiles[] = {"mirror-stream.bin", "mirror-stream.bin.index"};

// Links `from` at `to` (a copy across file systems); nothing when `from` is missing. The service
// never writes a packed file in place, so a link shared by two folders stays as it was.
void linkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::remove(to, error);
    std::filesystem::create_hard_link(from, to, error);
    if (error) {
        std::filesystem::copy_file(from, to, error);
    }
}

// Gives a new data folder the packed mirror that an earlier service kept.
void seedPackedMirror(const std::filesystem::path& cache, const std::filesystem::path& dataDir) {
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, error);
    for (const char* name : kPackedMirrorFiles) {
        linkOrCopy(cache / name, dataDir / name);
    }
}

// Keeps the started service's packed mirror for the next one: each file linked beside its place
// and renamed over it, so that a service starting meanwhile links a whole file. An index paired
// with another service's stream file of another size is refused by the service, which then packs.
void keepPackedMirror(const std::filesystem::path& dataDir, const std::filesystem::path& cache) {
    std::error_code error;
    std::filesystem::create_directories(cache, error);
    for (const char* name : kPackedMirrorFiles) {
        const std::filesystem::path partial = cache / (std::string(name) + "." + std::to_string(::getpid()));
        linkOrCopy(dataDir / name, partial);
        std::filesystem::rename(partial, cache / name, error);
        std::filesystem::remove(partial, error);
    }
}

} // namespace

TemporaryFolder::TemporaryFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path_ = buffer.data();
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string communityProgramPath() {
    return VANTREL_COMMUNITY_PROGRAM;
}

CommunityProcess::CommunityProcess(const CommunityOptions& options, const std::string& dataDir) : folder_("vantrel-community") {
    logPath_ = folder_.path() + "/output.log";
    dataDir_ = dataDir.empty() ? folder_.path() + "/data" : dataDir;
    std::vector<std::string> arguments = {communityProgramPath(), "--data", dataDir_, "--port", "0"};
    if (!options.mirrorDir.empty()) {
        arguments.insert(arguments.end(), {"--mirror", options.mirrorDir});
    }
    if (!options.packedMirrorDir.empty()) {
        seedPackedMirror(options.packedMirrorDir, dataDir_);
    }
    if (!options.configJson.empty()) {
        const std::string configPath = folder_.path() + "/community.json";
        writeFile(configPath, options.configJson);
        arguments.insert(arguments.end(), {"--config", configPath});
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + arguments[0]);
    }

    // A service packs its mirror before it listens: some hundred megabytes take a while on a
    // loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + (options.mirrorDir.empty() ? 20s : 120s);
    while ((port_ = announcedPort(readFile(logPath_))) == 0) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("vantrel-community ended at start:\n" + readFile(logPath_));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            throw std::runtime_error("vantrel-community did not start:\n" + readFile(logPath_));
        }
        std::this_thread::sleep_for(10ms);  // the service process's time to start listening
    }
    if (!options.packedMirrorDir.empty()) {
        keepPackedMirror(dataDir_, options.packedMirrorDir);
    }
}

CommunityProcess::~CommunityProcess() {
    stop();
}

std::string CommunityProcess::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}


std::string CommunityProcess::output() const {
    return readFile(logPath_);
}

int CommunityProcess::stop() {
    if (pid_ < 0) {
        return exitStatus_;
    }
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            return exitStatus_ = -1;
        }
        std::this_thread::sleep_for(5ms);  // the service process's time to end
    }
    pid_ = -1;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitStatus_;
}

void CommunityProcess::kill() {
    if (pid_ < 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    exitStatus_ = -1;
}

ConnectedCommunity::ConnectedCommunity(const CommunityOptions& options, int timeoutMs)
    : app_("linkmoor-app"), service_(options) {
    writeClientSettings(app_.path(), service_.url(), timeoutMs);
    Services* services = Services::instance();
    services->enabled = true;
    if (!services->initialize(app_.path(), app_.path(), Proxy())) {
        throw std::runtime_error("linkmoor cannot use the settings in " + app_.path());
    }
}

void writeClientSettings(const std::string& folder, const std::string& url, int timeoutMs) {
    std::filesystem::create_directories(folder);
    writeFile(folder + "/linkmoor.json",
              "{\"service_url\": \"" + url + "\", \"timeout_ms\": " + std::to_string(timeoutMs) + "}\n");
}

} // namespace linkmoor::testing

/*
 * Provides the shared ground for the gateway tests: a fixture that owns the service, folders,
 * configuration and gateway, plus helpers for files, logs and exceptions. A test first calls
 * start, which builds the service, then the configuration, then the gateway, and next calls
 * initialize, which fills the message, timestamp and byte count. Log lines flow from the global
 * logger into the capture, where tests search them.
 */
#pragma once
// A real community service on loopback with a small test-data folder, a gateway configured for
// it, and a capture of the log lines.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <hexrt/log.h>
#include <linkmoor/testing/community_process.h>
#include <systeminfo/property_map.h>

#include "network/CommunityNetworkGateway.h"
#include "service/BenchmarkException.h"
#include "service/ServiceConfig.h"

namespace netgw_test {

// Keeps log lines in memory. The mutex lets a test search while another thread is still logging.
class LogCapture : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back({message.severity(), message.text()});
    }
    // Lines of that severity that contain the text.
    std::vector<std::string> find(int severity, const std::string& part) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& [lineSeverity, text] : lines_)
            if (lineSeverity == severity && text.find(part) != std::string::npos) found.push_back(text);
        // The lines are copies, so they stay valid after the lock is released.
        return found;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> lines_;
};

inline void writeFile(const std::string& path, const std::string& content) {
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the caller goes on. Binary mode keeps sizes exact. The parent folder must exist
    // already.
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
    // A missing file reads as an empty string, so a test that cares about the difference must
    // check existence itself.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GatewayTest : public ::testing::Test {
protected:
    // A JSON member without braces, which start adds, so that tests can append further members
    // after a comma.
    static constexpr const char* kFastHashing = R"("password_iterations": 1000)";

    GatewayTest() {
        auto logger = std::make_shared<hexrt::log::Logger>();
        // Lets Info and Warning lines through to the capture, since tests count both.
        capture_->setMinSeverity(hexrt::log::Debug);
        logger->addSink(capture_);
        hexrt::log::Logger::setTheGlobal(logger);
        device_.setString("device/name", "Test rig");
        device_.setString("appinfo/locale", "en_US");
    }
    // Runs before the members are destroyed, so the global logger is already cleared when the
    // gateway and service go down.
    ~GatewayTest() override { hexrt::log::Logger::setTheGlobal(nullptr); }

    // Starts the service with these members of its configuration, serving the test-data folder.
    void start(const std::string& configMembers = kFastHashing) {
        // The service must come first because its data folder goes into the configuration that the
        // gateway is given.
        community_ = std::make_unique<linkmoor::testing::ConnectedCommunity>(
            linkmoor::testing::CommunityOptions{mirrorSource_.path(), "{" + configMembers + "}"});
        configure(community_->appDataDir());
        // The gateway gets the address of config_, which is declared earlier than gateway_ and
        // therefore outlives it.
        gateway_ = std::make_unique<CommunityNetworkGateway>(&config_);
    }

    // The program's configuration with its data folder and the synchronised folder.
    void configure(const std::string& appDataDir) {
        config_.appName = "vantrel";
        config_.appVersion = "5.0.1";
        config_.platform = "linux";
        config_.storeName = "direct";
        config_.packageName = "net.vantrel.desktop";
        config_.dataDir = appDataDir;
        config_.synchronizedDir = synchronized_.path();
    }

    void initialize() {
        std::vector<std::string> fileProperties;
        gateway_->initialize(device_, fileProperties, message_, timestamp_, bytes_);
    }

    linkmoor::testing::TemporaryFolder mirrorSource_{"vantrel-netgw-source"};
    linkmoor::testing::TemporaryFolder synchronized_{"vantrel-netgw-sync"};
    std::shared_ptr<LogCapture> capture_ = std::make_shared<LogCapture>();
    std::unique_ptr<linkmoor::testing::ConnectedCommunity> community_;
    ServiceConfig config_;
    std::unique_ptr<CommunityNetworkGateway> gateway_;
    sysinf::PropertyMap device_;
    std::string message_;
    std::string timestamp_;
    // Stays -1 until initialize writes a count, which tells "not written" from "nothing to
    // download".
    std::int64_t bytes_ = -1;
};

} // namespace netgw_test

namespace netgw_test {

struct Raised {
    bool raised = false;
    bool fatal = false;
    std::string id;
    std::string text;
};

// What the call raised as a BenchmarkException; any other exception fails the test.
template <typename Call>
Raised raisedBy(Call&& call) {
    Raised result;
    try {
        call();
    } catch (const BenchmarkException& error) {
        // The id and text are copied into strings, as the exception object ends with this handler.
        // A call that returns normally leaves the defaults, with raised false.
        result = {true, error.isFatal(), error.id, error.what()};
    }
    return result;
}

} // namespace netgw_test

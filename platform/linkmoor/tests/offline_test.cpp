// The client when the service is absent, silent or badly configured: every call ends in time
// with an error status.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include <atomic>
#include <thread>

#include "linkmoor/services.h"
#include "linkmoor/testing/community_process.h"
#include "session_store.h"

namespace {

using linkmoor::Credentials;
using linkmoor::Status;
using linkmoor::testing::TemporaryFolder;

// One client call reduced to its status, so that the same checks can run over all of them. The
// name only labels failures.
struct Call {
    const char* name;
    std::function<Status(linkmoor::Services*)> run;
};

// The values are placeholders, as none of these calls is meant to get a usable answer. Output
// arguments live inside each lambda, so no call sees what another one left behind.
std::vector<Call> everyCall() {
    return {
        {"handshake",
         [](linkmoor::Services* s) {
             std::string message = "m", timestamp = "t";
             std::vector<std::string> hosts{"h"};
             return s->handshake("linux", "vantrel", "5.0.1", "d", "en", "s", "s", "a", message, timestamp, hosts);
         }},
        {"getDeviceInfo",
         [](linkmoor::Services* s) {
             std::string answer;
             return s->getDeviceInfo("{}", answer);
         }},
        {"login", [](linkmoor::Services* s) { return s->login(Credentials{"ann", "ann-password"}); }},
        {"registerUser",
         [](linkmoor::Services* s) { return s->registerUser("ann@example.org", Credentials{"ann", "ann-password"}); }},
        {"logout", [](linkmoor::Services* s) { return s->logout(); }},
        {"testBegin", [](linkmoor::Services* s) { return s->testBegin("{}"); }},
        {"endTest", [](linkmoor::Services* s) { return s->endTest("{}"); }},
    };
}

// A stored session, so that logout has to reach the service.
void storeSession(const std::string& folder) {
    // Runs before initialize() in the tests that need it. A failed ASSERT here leaves only this
    // helper, not the calling test, which then goes on without a stored session.
    linkmoor::SessionStore store(folder + "/linkmoor");
    std::string error;
    ASSERT_TRUE(store.prepare(error)) << error;
    ASSERT_TRUE(store.save({"ann", "0123456789abcdef"}));
}

// The first web address in the text as the program's message box finds it to make a link (its
// pattern "https?://\\S*": the scheme, then everything up to white space).
std::string linkedAddress(const std::string& text) {
    size_t start = std::string::npos;
    for (const char* scheme : {"http://", "https://"}) {
        start = std::min(start, text.find(scheme));
    }
    if (start == std::string::npos) {
        return std::string();
    }
    // Only white space ends the address. A full stop right after it would become part of the link
    // and fail the comparison with the service's address, so messages must put a blank or the end
    // of the text there.
    const size_t end = text.find_first_of(" \t\n\r\f\v", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// With `serviceUrl` given, the message names the service so that its link leads there.
void expectEveryCallFails(int code, const std::string& textPart, const std::string& serviceUrl = {}) {
    // The caller has to run initialize() first, since the outcome of that call decides which
    // status and text are expected here.
    linkmoor::Services* services = linkmoor::Services::instance();
    for (const Call& call : everyCall()) {
        const auto start = std::chrono::steady_clock::now();
        const Status status = call.run(services);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // EXPECT rather than ASSERT, so one wrong call does not hide the results of those after
        // it.
        EXPECT_EQ(status.code(), code) << call.name << ": " << status.toString();
        EXPECT_NE(status.toString().find(textPart), std::string::npos) << call.name << ": " << status.toString();
        if (!serviceUrl.empty()) {
            EXPECT_EQ(linkedAddress(status.toString()), serviceUrl) << call.name << ": " << status.toString();
        }
        // Generous: the point is that no call hangs.
        EXPECT_LT(elapsed, std::chrono::seconds(10)) << call.name;
    }
}

// A loopback port that is bound but not listening: connections are refused, and no other test
// can take the port meanwhile.
class RefusingPort {
public:
    // The port in the zeroed address is 0, which lets the system pick a free one; getsockname then
    // reads back which it was. The conditions run in order and stop at the first failure, so bind
    // never sees a bad descriptor. There is no listen() on purpose: that is what makes connections
    // fail at once.
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a loopback port");
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    std::uint16_t port_ = 0;
};

TEST(Offline, ServiceNotRunning) {
    TemporaryFolder app("linkmoor-app");
    RefusingPort refusing;
    const std::string url = refusing.url();
    linkmoor::testing::writeClientSettings(app.path(), url, 2000);
    storeSession(app.path());
    // initialize() must succeed although nothing listens at the address: it accepts the settings,
    // and only the calls report that the service cannot be reached.
    ASSERT_TRUE(linkmoor::Services::instance()->initialize(app.path(), app.path(), linkmoor::Proxy()));
    expectEveryCallFails(linkmoor::STATUS_NETWORK_ERROR, "Cannot reach the community service", url);
    // logout was among the failed calls, yet the name saved by storeSession must be gone.
    EXPECT_EQ(linkmoor::Services::instance()->getStoredUserName(), "") << "logout ends the local session anyway";
}

TEST(Offline, ServiceThatNeverAnswers) {
    // Connections complete in the listen queue, but nobody reads or answers.
    Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0), 64);
    TemporaryFolder app("linkmoor-app");
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.address().port());
    // The short time-out keeps the test quick, and its value has to appear in the message checked
    // below.
    linkmoor::testing::writeClientSettings(app.path(), url, 200);
    storeSession(app.path());
    ASSERT_TRUE(linkmoor::Services::instance()->initialize(app.path(), app.path(), linkmoor::Proxy()));
    expectEveryCallFails(linkmoor::STATUS_NETWORK_ERROR, "did not answer within 200 ms", url);
}

// Answers every connection slowly: `head` one byte at a time, then `body` blocks without end.
// Stops by itself after 20 seconds at the latest.
class DrippingServer {
public:
    DrippingServer(std::string head, std::string body)
        : socket_(Poco::Net::SocketAddress("127.0.0.1", 0), 64), head_(std::move(head)), body_(std::move(body)),
          thread_([this] { run(); }) {}
    ~DrippingServer() {
        // The flag goes first, or join() would wait until the 20 seconds are over. The join itself
        // is needed because destroying a std::thread that is still joinable ends the program.
        stopped_ = true;
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(socket_.address().port()); }

private:
    void run() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!stopped_ && std::chrono::steady_clock::now() < end) {
            // Waits at most 50 ms for a client, so the loop comes back to look at the flag instead
            // of blocking in acceptConnection().
            if (!socket_.poll(Poco::Timespan(0, 50000), Poco::Net::Socket::SELECT_READ)) {
                continue;
            }
            Poco::Net::StreamSocket connection = socket_.acceptConnection();
            try {
                // The client keeps receiving a little data, so a time-out that started afresh with
                // each read would not fire. Only a deadline over the whole call ends it.
                for (std::size_t i = 0; !stopped_ && std::chrono::steady_clock::now() < end; ++i) {
                    if (i < head_.size()) {
                        connection.sendBytes(head_.data() + i, 1);
                    } else {
                        connection.sendBytes(body_.data(), static_cast<int>(body_.size()));
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the slow server's pace
                }
            } catch (const Poco::Exception&) {
                // The client hung up: the next connection.
            }
        }
    }

    Poco::Net::ServerSocket socket_;
    std::string head_;
    std::string body_;
    // Written by the destructor's thread and read by run(), hence atomic.
    std::atomic<bool> stopped_{false};
    // Must stay the last member: members are initialized in the order of declaration, and run()
    // uses all the others as soon as the thread starts.
    std::thread thread_;
};

TEST(Offline, DrippingServerIsCutOffAtTheDeadline) {
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000000\r\n\r\n";
    const struct {
        const char* name;
        std::string head;
        std::string body;
    } cases[] = {
        {"head one byte at a time", head + "{}", ""},
        {"body without end", head, std::string(512, ' ')},
    };
    for (const auto& c : cases) {
        DrippingServer server(c.head, c.body);
        TemporaryFolder app("linkmoor-app");
        linkmoor::testing::writeClientSettings(app.path(), server.url(), 1000);
        storeSession(app.path());
        ASSERT_TRUE(linkmoor::Services::instance()->initialize(app.path(), app.path(), linkmoor::Proxy()));
        std::string message, timestamp;
        std::vector<std::string> hosts;
        const auto start = std::chrono::steady_clock::now();
        const Status status = linkmoor::Services::instance()->handshake("linux", "vantrel", "5.0.1", "d", "en", "s",
                                                                        "s", "a", message, timestamp, hosts);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(status.code(), linkmoor::STATUS_NETWORK_ERROR) << c.name << ": " << status.toString();
        EXPECT_NE(status.toString().find("did not answer within 1000 ms"), std::string::npos) << c.name;
        // The head is 78 bytes, sent one every 50 ms, so a call that waited for all of it would
        // take about 3.9 s. The bound of 2.5 s tells that apart from a cut at 1 s and still leaves
        // room for a slow machine.
        EXPECT_LT(seconds, 2.5) << c.name << ": one deadline of 1 s for the whole call";
    }
}

TEST(Offline, UnusableSettings) {
    // Each text part is the piece of the message that tells the user what to mend. The "no host"
    // address has the right scheme but nothing between "//" and "/v1". The last case sets no
    // service_url, and the complaint must still be about the time-out.
    const struct { const char* name; const char* settings; const char* textPart; } cases[] = {
        {"not JSON", "service_url = x", "is not a JSON object"},
        {"not http", R"({"service_url": "https://127.0.0.1:1"})", "must be an http:// URL"},
        {"no host", R"({"service_url": "http:///v1"})", "must be an http:// URL"},
        {"zero time-out", R"({"timeout_ms": 0})", "timeout_ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder app("linkmoor-app");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // initialize() reads it.
        std::ofstream(app.path() + "/linkmoor.json") << c.settings;
        EXPECT_FALSE(linkmoor::Services::instance()->initialize(app.path(), app.path(), linkmoor::Proxy()));
        // After a failed initialize() the calls must still return, giving the reason found in the
        // settings. A network error here would mean that they had tried to reach some address
        // after all.
        expectEveryCallFails(linkmoor::STATUS_UNAVAILABLE, c.textPart);
    }
}

TEST(Offline, EnvironmentOverridesTheSettingsFile) {
    linkmoor::testing::CommunityProcess service;
    TemporaryFolder app("linkmoor-app");
    // The file names a port other than the service's, so a good answer at the end can only come
    // from the address in the environment.
    linkmoor::testing::writeClientSettings(app.path(), "http://127.0.0.1:1", 2000);
    ::setenv("LINKMOOR_SERVICE_URL", service.url().c_str(), 1);
    // The result is kept and checked later, because a failed ASSERT_TRUE returns at once and would
    // leave the variable set for the tests that follow.
    const bool initialized = linkmoor::Services::instance()->initialize(app.path(), app.path(), linkmoor::Proxy());
    ::unsetenv("LINKMOOR_SERVICE_URL");
    ASSERT_TRUE(initialized);
    // The variable is already gone here, so the address taken during initialize() must still be in
    // use.
    EXPECT_TRUE(linkmoor::Services::instance()->testBegin("{}").good());
}

} // namespace

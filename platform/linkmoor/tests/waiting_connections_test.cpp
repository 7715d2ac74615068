// Connections that wait for their next request, or drip it, hold no thread of the service. The
// service runs in this process with deadlines far longer than a test: whatever it answers here,
// it answers while every waiting connection is still open, so no deadline has freed a thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/StreamSocket.h>

#include "community_server.h"
#include "hexrt/log.h"
#include "linkmoor/testing/community_process.h"
#include "raw_http.h"

namespace {

using namespace linkmoor::tests;
using linkmoor::testing::TemporaryFolder;

// More than the service's 64 threads.
constexpr int kWaiting = 160;

const std::string kHandshake = postText("/v1/handshake", R"({"version": "5.0"})");

class WaitingConnections : public ::testing::Test {
protected:
    void start(community::ConnectionLimits limits) {
        limits.requestDeadline = std::chrono::minutes(10);
        limits.keepAliveIdle = std::chrono::minutes(10);
        community::ServerOptions options;
        options.dataDir = data_.path();
        options.port = 0;
        options.limits = limits;
        server_ = std::make_unique<community::CommunityServer>(options);
    }
    const community::CommunityServer& service() const { return *server_; }
    void stop() { server_.reset(); }

private:
    TemporaryFolder data_{"community-data"};
    std::unique_ptr<community::CommunityServer> server_;
};

// A connection that the service has neither answered nor closed.
bool isWaiting(Poco::Net::StreamSocket& socket) {
    return !socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ);
}

// A connection with one request answered and kept open.
Poco::Net::StreamSocket keptAlive(const community::CommunityServer& service) {
    Poco::Net::StreamSocket socket = connectTo(service);
    socket.sendBytes(kHandshake.data(), static_cast<int>(kHandshake.size()));
    EXPECT_EQ(readAnswer(socket).status, 200);
    return socket;
}

// Requests whose announced body never comes hold a worker each; with more of them than the
// workers and the queue take, a newcomer is answered 503 at once instead of waiting its turn.
TEST_F(WaitingConnections, RequestsBeyondTheQueueAreAnswered503) {
    start({});
    const std::string unfinished = postText("/v1/handshake", "", "Content-Length: 100\r\n");
    std::vector<Poco::Net::StreamSocket> held;
    for (int i = 0; i < kWaiting; ++i) {
        held.push_back(connectTo(service()));
        held.back().sendBytes(unfinished.data(), static_cast<int>(unfinished.size()));
    }
    // The watcher hands the held requests on in its own time, and a newcomer queued before the
    // queue is full waits for good; so each newcomer gives up after a second and the next comes.
    Answer answer;
    for (int attempt = 0; attempt < 60 && answer.status != 503; ++attempt) {
        Poco::Net::StreamSocket newcomer = connectTo(service());
        newcomer.setReceiveTimeout(Poco::Timespan(1, 0));
        newcomer.sendBytes(kHandshake.data(), static_cast<int>(kHandshake.size()));
        answer = readAnswer(newcomer);
        EXPECT_NE(answer.status, 200) << "answered while every worker is held";
    }
    EXPECT_EQ(answer.status, 503);
    EXPECT_NE(answer.head.find("Retry-After: 1"), std::string::npos) << answer.head;
}

TEST_F(WaitingConnections, DrippingHeadsHoldNoThread) {
    start({});
    const std::size_t headEnd = kHandshake.find("\r\n\r\n");
    std::vector<Poco::Net::StreamSocket> dripping;
    for (int i = 0; i < kWaiting; ++i) {
        dripping.push_back(connectTo(service()));
        dripping.back().sendBytes(kHandshake.data(), 1);
    }
    // A byte more on every connection in turn, while a newcomer is served, short of the head's end.
    std::atomic<bool> isServed{false};
    std::size_t sent = 1;
    std::thread dripper([&] {
        for (; !isServed && sent < headEnd; ++sent) {
            for (Poco::Net::StreamSocket& socket : dripping) {
                socket.sendBytes(kHandshake.data() + sent, 1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the dripping clients' pace
        }
    });
    const Answer newcomer = roundTrip(service(), kHandshake);
    isServed = true;
    dripper.join();
    EXPECT_EQ(newcomer.status, 200) << newcomer.head;
    for (Poco::Net::StreamSocket& socket : dripping) {
        EXPECT_TRUE(isWaiting(socket));
    }

    // The dripped bytes were kept: each completed request is answered.
    int answered = 0;
    for (Poco::Net::StreamSocket& socket : dripping) {
        socket.sendBytes(kHandshake.data() + sent, static_cast<int>(kHandshake.size() - sent));
        answered += readAnswer(socket).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, kWaiting);
}

TEST_F(WaitingConnections, IdleKeepAliveConnectionsHoldNoThread) {
    start({});
    std::vector<Poco::Net::StreamSocket> idle;
    for (int i = 0; i < kWaiting; ++i) {
        idle.push_back(keptAlive(service()));
    }
    EXPECT_EQ(roundTrip(service(), kHandshake).status, 200);
    int answered = 0;
    for (Poco::Net::StreamSocket& socket : idle) {
        EXPECT_TRUE(isWaiting(socket));
        socket.sendBytes(kHandshake.data(), static_cast<int>(kHandshake.size()));
        answered += readAnswer(socket).status == 200 ? 1 : 0;
    }
    EXPECT_EQ(answered, kWaiting) << "every idle connection takes its next request";
}

TEST_F(WaitingConnections, PipelinedRequestsAreAnsweredInOrder) {
    start({});
    Poco::Net::StreamSocket socket = connectTo(service());
    const std::string requests = kHandshake + kHandshake + postText("/v1/nothing", "{}") + kHandshake;
    socket.sendBytes(requests.data(), static_cast<int>(requests.size()));
    const std::vector<Answer> answers = answersUntilClosed(socket);
    ASSERT_EQ(answers.size(), 3u) << "an unknown path ends the connection";
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[1].status, 200);
    EXPECT_EQ(answers[2].status, 404);
}

TEST_F(WaitingConnections, AtTheConnectionLimitTheOldestIdleConnectionGivesWay) {
    community::ConnectionLimits limits;
    limits.maxConnections = 8;
    // One worker: it gives a connection back before it takes the next request, so every
    // connection answered before a newcomer's answer is waiting idle when the next newcomer comes.
    limits.maxThreads = 1;
    start(limits);
    std::vector<Poco::Net::StreamSocket> idle;
    for (int i = 0; i < limits.maxConnections; ++i) {
        idle.push_back(keptAlive(service()));
    }
    const std::string closing = postText("/v1/handshake", R"({"version": "5.0"})", "Connection: close\r\n");
    Poco::Net::StreamSocket newcomer = connectTo(service());
    newcomer.sendBytes(closing.data(), static_cast<int>(closing.size()));
    const std::vector<Answer> served = answersUntilClosed(newcomer);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].status, 200) << "a newcomer is served";
    EXPECT_TRUE(isClosedUnanswered(idle[0])) << "the oldest idle connection gave way";
    for (std::size_t i = 1; i < idle.size(); ++i) {
        EXPECT_TRUE(isWaiting(idle[i])) << i;
    }

    // Each newcomer makes the oldest idle connection give way; one that has not sent a request yet
    // is not idle.
    std::vector<Poco::Net::StreamSocket> fresh;
    fresh.push_back(connectTo(service()));  // takes the newcomer's place
    for (std::size_t i = 1; i < idle.size(); ++i) {
        fresh.push_back(connectTo(service()));
        EXPECT_TRUE(isClosedUnanswered(idle[i])) << "idle connection " << i << " gave way";
    }
    // None is idle now: a newcomer gets 503.
    const Answer refused = roundTrip(service(), kHandshake);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.head.find("Retry-After: 1"), std::string::npos) << refused.head;
    for (Poco::Net::StreamSocket& socket : fresh) {
        EXPECT_TRUE(isWaiting(socket));
    }
}

// The lines of the log, as they come.
class LogLines : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(message.text());
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

TEST_F(WaitingConnections, TurnedAwayRequestsAreCountedInTheLog) {
    const std::shared_ptr<hexrt::log::Logger> previous = hexrt::log::Logger::theGlobal();
    const auto logger = std::make_shared<hexrt::log::Logger>();
    const auto log = std::make_shared<LogLines>();
    logger->addSink(log);
    hexrt::log::Logger::setTheGlobal(logger);
    community::ConnectionLimits limits;
    limits.maxConnections = 2;
    start(limits);
    // Neither has sent a request, so neither is idle and gives way.
    std::vector<Poco::Net::StreamSocket> held = {connectTo(service()), connectTo(service())};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(roundTrip(service(), kHandshake).status, 503) << i;
    }
    stop();  // the counts of the period so far are logged
    hexrt::log::Logger::setTheGlobal(previous);
    const std::vector<std::string> lines = log->lines();
    const auto busy = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.rfind("busy: ", 0) == 0; });
    ASSERT_NE(busy, lines.end()) << "no line counts the 503s";
    EXPECT_NE(busy->find("3 requests answered 503"), std::string::npos) << *busy;
    EXPECT_NE(busy->find("connection limit 3"), std::string::npos) << *busy;
    const auto mentions503 = [](const std::string& line) { return line.find("503") != std::string::npos; };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), mentions503), 1) << "one line for them all";
}

} // namespace

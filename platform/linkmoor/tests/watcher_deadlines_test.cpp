// The connection watcher's deadlines, kept on a clock the test moves by hand: a request head has
// the request deadline from the connection's start or from the first byte of a next request, and
// an idle kept-alive connection the idle wait from its return.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <Poco/Exception.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>

#include "busy_tally.h"
#include "connection_queue.h"
#include "connection_watcher.h"
#include "deadline_clock.h"

namespace {

using std::chrono::milliseconds;

// Stands still until moved on. Counts the waits the watcher has begun: once two more have begun
// after something happened, the watcher has gone round its loop with it.
class HandClock : public community::DeadlineClock {
public:
    TimePoint now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    milliseconds longestWait(milliseconds untilNext) override {
        std::lock_guard lock(mutex_);
        ++waits_;
        waited_.notify_all();
        return std::min(untilNext, milliseconds(2));
    }
    void advance(milliseconds step) {
        std::lock_guard lock(mutex_);
        now_ += step;
    }
    // Waits (bounded) until the watcher has handled what happened before the call, at the time
    // as it stands.
    bool settle() {
        std::unique_lock lock(mutex_);
        const std::uint64_t target = waits_ + 2;
        return waited_.wait_for(lock, std::chrono::minutes(1), [&] { return waits_ >= target; });
    }

private:
    std::mutex mutex_;
    std::condition_variable waited_;
    TimePoint now_ = std::chrono::steady_clock::now();
    std::uint64_t waits_ = 0;
};

const std::string kHead = "GET /v1/handshake HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class WatcherDeadlines : public ::testing::Test {
public:
    Poco::Net::StreamSocket connect() {
        Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", listening_.address().port()));
        EXPECT_TRUE(clock_.settle());
        return socket;
    }
    void send(Poco::Net::StreamSocket& socket, const std::string& bytes) {
        socket.sendBytes(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_TRUE(clock_.settle());
    }
    // Sends a whole request, serves it as a worker would and gives the connection back.
    void serveOne(Poco::Net::StreamSocket& socket) {
        send(socket, kHead);
        ASSERT_EQ(queue_.unserved(), 1) << "the head was handed over";
        std::unique_ptr<community::Connection> connection = queue_.pop();
        std::string read(kHead.size(), '\0');
        ASSERT_EQ(connection->socket().receiveBytes(read.data(), static_cast<int>(read.size())),
                  static_cast<int>(kHead.size()));
        ++connection->served;
        watcher_.giveBack(std::move(connection));
        ASSERT_TRUE(clock_.settle());
    }
    void advance(milliseconds step) {
        clock_.advance(step);
        ASSERT_TRUE(clock_.settle());
    }

protected:
    community::ConnectionLimits limits_;  // request deadline 5 s, idle wait 15 s
    HandClock clock_;
    Poco::Net::ServerSocket listening_{Poco::Net::SocketAddress("127.0.0.1", 0)};
    community::ConnectionQueue queue_;
    std::atomic<long> answered_{0};
    community::BusyTally busy_{limits_.busyLogPeriod, clock_.now()};
    community::ConnectionWatcher watcher_{listening_, limits_, queue_, answered_, busy_, clock_};
};

// Open: nothing to read, not even the end of the stream.
bool isOpen(Poco::Net::StreamSocket& socket) {
    return !socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ);
}

// Ended by the service without an answer.
bool isClosed(Poco::Net::StreamSocket& socket) {
    if (!socket.poll(Poco::Timespan(10, 0), Poco::Net::Socket::SELECT_READ)) {
        return false;
    }
    char byte = 0;
    try {
        return socket.receiveBytes(&byte, 1) == 0;
    } catch (const Poco::Net::ConnectionResetException&) {
        return true;
    }
}

TEST_F(WatcherDeadlines, EachWaitEndsAtItsDeadlineAndNotBefore) {
    struct Case {
        const char* name;
        // Brings the connection to the wait, which has `left` to go from there.
        std::function<void(WatcherDeadlines&, Poco::Net::StreamSocket&)> prepare;
        milliseconds left;
    };
    const Case cases[] = {
        {"a connection that sends nothing", [](WatcherDeadlines&, Poco::Net::StreamSocket&) {},
         limits_.requestDeadline},
        {"a head that stops short, timed from the connection's start",
         [](WatcherDeadlines& test, Poco::Net::StreamSocket& socket) {
             test.advance(milliseconds(3000));
             test.send(socket, kHead.substr(0, 20));
         },
         limits_.requestDeadline - milliseconds(3000)},
        {"an idle kept-alive connection, timed from its return",
         [](WatcherDeadlines& test, Poco::Net::StreamSocket& socket) { test.serveOne(socket); },
         limits_.keepAliveIdle},
        {"a next request begun on a kept-alive connection, timed from its first byte",
         [](WatcherDeadlines& test, Poco::Net::StreamSocket& socket) {
             test.serveOne(socket);
             test.advance(milliseconds(2000));
             test.send(socket, kHead.substr(0, 1));
         },
         limits_.requestDeadline},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poco::Net::StreamSocket socket = connect();
        c.prepare(*this, socket);
        advance(c.left - milliseconds(1));
        EXPECT_TRUE(isOpen(socket)) << "cut a millisecond before its deadline";
        advance(milliseconds(1));
        EXPECT_TRUE(isClosed(socket)) << "still open at its deadline";
    }
}

} // namespace

// The mirror's wait for a silent server, measured on a clock the test moves by hand.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Timespan.h>

#include "mirror_session.h"

namespace filemirror::testing {
namespace {

using std::chrono::milliseconds;

// Stands still until moved on; counts how often the time was read, so that a test can see the
// session look at the time after a step.
class HandClock : public WaitClock {
public:
    TimePoint now() override {
        std::lock_guard lock(mutex_);
        ++reads_;
        read_.notify_all();
        return now_;
    }
    // Moves the time on; the count of reads so far.
    std::uint64_t advance(milliseconds step) {
        std::lock_guard lock(mutex_);
        now_ += step;
        return reads_;
    }
    // Waits (bounded) until the time has been read `count` times.
    bool waitForReads(std::uint64_t count) {
        std::unique_lock lock(mutex_);
        return read_.wait_for(lock, std::chrono::minutes(1), [&] { return reads_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable read_;
    TimePoint now_{std::chrono::hours(1)};
    std::uint64_t reads_ = 0;
};

// Raises the cancel flag when it goes, so that a failed check leaves no session waiting.
struct CancelOnExit {
    std::atomic<bool>& cancelled;
    ~CancelOnExit() { cancelled = true; }
};

// The session waits the whole receive time-out and not a millisecond longer: still waiting when
// the time-out less a millisecond has passed, and failing with a time-out at the time-out itself.
TEST(SessionWait, ASilentServerTimesOutAtTheReceiveTimeOut) {
    struct Case {
        const char* name;
        std::optional<milliseconds> set;  // none: the client's default
        milliseconds timeout;
    };
    const Case cases[] = {
        {"the stream's 30 s", milliseconds(30000), milliseconds(30000)},
        {"the default 60 s", std::nullopt, milliseconds(60000)},
        {"a short 1 s", milliseconds(1000), milliseconds(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
        HandClock clock;
        std::atomic<bool> cancelled{false};
        MirrorSession session("127.0.0.1", listener.address().port(), cancelled, clock);
        if (c.set) {
            session.setTimeout(Poco::Timespan(std::chrono::microseconds(*c.set).count()));
        }
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/manifest.json",
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session.sendRequest(request);
        Poco::Net::StreamSocket accepted = listener.acceptConnection();
        auto answered = std::async(std::launch::async, [&session] { return session.awaitAnswer(); });
        const CancelOnExit cancelOnExit{cancelled};

        // Two reads after the last step: the session has compared the time and waits on.
        ASSERT_TRUE(clock.waitForReads(2));
        ASSERT_TRUE(clock.waitForReads(clock.advance(c.timeout - milliseconds(1)) + 2));
        EXPECT_NE(answered.wait_for(milliseconds(0)), std::future_status::ready) << "gave up before the time-out";

        clock.advance(milliseconds(1));
        ASSERT_EQ(answered.wait_for(std::chrono::minutes(1)), std::future_status::ready) << "still waiting";
        EXPECT_THROW(answered.get(), Poco::TimeoutException);
    }
}

// Bytes from the server end the wait whatever the time, and a server that answers at the last
// moment is read, not timed out.
TEST(SessionWait, AnAnswerBeforeTheTimeOutEndsTheWait) {
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
    HandClock clock;
    std::atomic<bool> cancelled{false};
    MirrorSession session("127.0.0.1", listener.address().port(), cancelled, clock);
    session.setTimeout(Poco::Timespan(30, 0));
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/manifest.json",
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Poco::Net::StreamSocket accepted = listener.acceptConnection();
    auto answered = std::async(std::launch::async, [&session] { return session.awaitAnswer(); });
    const CancelOnExit cancelOnExit{cancelled};
    ASSERT_TRUE(clock.waitForReads(clock.advance(milliseconds(29999)) + 2));
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    accepted.sendBytes(reply.data(), static_cast<int>(reply.size()));
    ASSERT_EQ(answered.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_TRUE(answered.get());
}

} // namespace
} // namespace filemirror::testing

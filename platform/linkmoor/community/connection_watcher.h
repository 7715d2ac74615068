#pragma once
// Accepts the service's connections and holds each one, without a thread of its own, while it
// waits for a request: it reads the request's head and hands the connection to the worker threads
// once the head is complete, so slow and idle clients hold no worker.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <Poco/Net/ServerSocket.h>

#include "busy_tally.h"
#include "connection_guard.h"
#include "connection_queue.h"
#include "deadline_clock.h"

namespace community {

class ConnectionWatcher {
public:
    // Longer heads are handed over as they are, and the worker answers them 400.
    static constexpr std::size_t kMaxHeadBytes = 64 * 1024;
    // Requests waiting for a worker beyond which any request is answered 503.
    static constexpr int kLongestQueue = 256;

    // Starts watching `listening`; `answered` counts the requests that the workers have answered.
    // The watcher counts its own 503s in `busy` and logs its counts. Its deadlines are kept on
    // `clock`, which outlives it.
    ConnectionWatcher(const Poco::Net::ServerSocket& listening, const ConnectionLimits& limits, ConnectionQueue& queue,
                      const std::atomic<long>& answered, BusyTally& busy, DeadlineClock& clock = steadyDeadlineClock());
    ~ConnectionWatcher();
    ConnectionWatcher(const ConnectionWatcher&) = delete;
    ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;

    // A worker gives back a connection that may take its next request; any thread may call it.
    // After stop() the connection is closed instead.
    void giveBack(std::unique_ptr<Connection> connection);
    // Stops accepting and closes every connection that waits here.
    void stop();

private:
    using Clock = Connection::Clock;

    void run();
    void settle(std::unique_ptr<Connection> connection, Clock::time_point now);
    void receive(std::unique_ptr<Connection>& connection, Clock::time_point now);
    void acceptWaiting(Clock::time_point now);
    void handOver(std::unique_ptr<Connection> connection, Clock::time_point now);
    void refuse(std::unique_ptr<Connection> connection, Clock::time_point now, BusyTally::Reason reason);
    bool closeOldestIdle();
    bool isQueueTooLong(Clock::time_point now);
    int pollTimeoutMs(Clock::time_point now) const;
    void wake();

    Poco::Net::ServerSocket listening_;
    const ConnectionLimits& limits_;
    ConnectionQueue& queue_;
    const std::atomic<long>& answered_;
    BusyTally& busy_;
    DeadlineClock& clock_;
    std::atomic<int> open_{0};  // every open connection, also those with the workers
    int wakeDescriptor_ = -1;

    std::mutex returnedMutex_;
    std::vector<std::unique_ptr<Connection>> returned_;  // given back, not yet watched
    bool isStopped_ = false;

    // The watcher thread's own.
    std::vector<std::unique_ptr<Connection>> waiting_;
    std::deque<std::pair<Clock::time_point, long>> answeredBefore_;  // the answered count at each hand-over
    Clock::time_point acceptPausedUntil_;  // after a failed accept

    std::thread thread_;
};

} // namespace community

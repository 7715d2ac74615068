#pragma once
// The service's open connections, and the queue in which those with a complete request head wait
// for a worker thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include <Poco/Net/StreamSocket.h>

#include "read_ahead_socket.h"

namespace community {

// One open connection: its socket with the bytes of its next request read so far. It is held by
// one thread at a time, the watcher's or a worker's, and closed when it goes.
class Connection {
public:
    using Clock = std::chrono::steady_clock;

    // Takes over the connected socket `descriptor`; `openCount` counts it while it lives.
    Connection(int descriptor, std::atomic<int>& openCount);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Poco::Net::StreamSocket& socket() { return socket_; }
    ReadAheadSocketImpl& readAhead() { return *impl_; }
    int descriptor() const { return impl_->sockfd(); }
    // Waiting for its next request, of which no byte has come yet.
    bool isIdle() const { return served > 0 && !isClosing && impl_->readAhead().empty(); }

    Clock::time_point deadline;  // by then its next request, head and body, is read
    Clock::time_point queuedAt;  // when it began to wait for a worker
    Clock::time_point lastRequestAt;  // when the head of its last request was complete
    int served = 0;              // requests answered on it
    bool isClosing = false;      // refused: what its client still sends is read and dropped until it ends

private:
    ReadAheadSocketImpl* impl_;  // owned by socket_
    Poco::Net::StreamSocket socket_;
    std::atomic<int>& openCount_;
};

class ConnectionQueue {
public:
    // Once the queue is stopped the connection is closed instead.
    void push(std::unique_ptr<Connection> connection);
    // The connection that has waited longest, its deadline moved by the time it waited: the
    // client is not held to the time it waits for a worker. Waits for one; null once the queue is
    // stopped.
    std::unique_ptr<Connection> pop();
    // Connections that no waiting worker is about to take.
    int unserved() const;
    // Wakes every waiting worker and closes the connections still queued.
    void stop();

private:
    mutable std::mutex mutex_;
    std::condition_variable pushed_;
    std::deque<std::unique_ptr<Connection>> queued_;
    int waitingWorkers_ = 0;
    bool isStopped_ = false;
};

} // namespace community

/*
 * Connections pass from pushing to popping threads through a deque under one mutex. Destroying a
 * connection closes its socket and lowers the shared open count. Stopping is final: later pushes
 * drop their connection and pops return null.
 */
#include "connection_queue.h"

#include <algorithm>

namespace community {

Connection::Connection(int descriptor, std::atomic<int>& openCount)
    : impl_(new ReadAheadSocketImpl(descriptor)), socket_(impl_), openCount_(openCount) {
    ++openCount_;
}

Connection::~Connection() {
    // Counted off before the client can see the close.
    --openCount_;
    socket_.close();
}

void ConnectionQueue::push(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(mutex_);
        if (isStopped_) {
            return;
        }
        connection->queuedAt = Connection::Clock::now();
        queued_.push_back(std::move(connection));
    }
    pushed_.notify_one();
}

std::unique_ptr<Connection> ConnectionQueue::pop() {
    std::unique_lock lock(mutex_);
    ++waitingWorkers_;
    pushed_.wait(lock, [this] { return isStopped_ || !queued_.empty(); });
    --waitingWorkers_;
    if (isStopped_) {
        return nullptr;
    }
    std::unique_ptr<Connection> connection = std::move(queued_.front());
    queued_.pop_front();
    // A deadline of 10 s, queued at 3 s and popped at 5 s, becomes 12 s.
    connection->deadline += Connection::Clock::now() - connection->queuedAt;
    return connection;
}

int ConnectionQueue::unserved() const {
    std::lock_guard lock(mutex_);
    // Five queued and two waiting give 3; one queued and three waiting give -2, raised to 0.
    return std::max(0, static_cast<int>(queued_.size()) - waitingWorkers_);
}

void ConnectionQueue::stop() {
    std::deque<std::unique_ptr<Connection>> closed;
    {
        std::lock_guard lock(mutex_);
        isStopped_ = true;
        // Swapped out so that the sockets close after the mutex is released.
        closed.swap(queued_);
    }
    pushed_.notify_all();
}

} // namespace community

#pragma once
// Ends blocking socket calls that run past a deadline: one thread per process shuts a watched
// socket down once its deadline has passed, so a peer that drips bytes or never answers cannot
// hold a call or a server thread longer than the deadline.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include <Poco/Net/StreamSocket.h>

namespace linkmoor {

class DeadlineWatch {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;

    // The process's watch; its thread starts with the first call.
    static DeadlineWatch& instance();

    ~DeadlineWatch();
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    // Shuts `socket` down (both directions) at `deadline`; Clock::time_point::max() for none yet.
    Id watch(const Poco::Net::StreamSocket& socket, Clock::time_point deadline);
    void move(Id id, Clock::time_point deadline);
    // After forget returns the socket is never touched again. True when its deadline had passed.
    bool forget(Id id);

private:
    DeadlineWatch();
    void run();

    struct Entry {
        Poco::Net::StreamSocket socket;
        Clock::time_point deadline;
        bool expired = false;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Id, Entry> entries_;
    Id nextId_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

// Watches a socket for the life of the object.
class ScopedDeadline {
public:
    ScopedDeadline(const Poco::Net::StreamSocket& socket, DeadlineWatch::Clock::time_point deadline)
        : id_(DeadlineWatch::instance().watch(socket, deadline)) {}
    ~ScopedDeadline() { DeadlineWatch::instance().forget(id_); }
    ScopedDeadline(const ScopedDeadline&) = delete;
    ScopedDeadline& operator=(const ScopedDeadline&) = delete;

    void move(DeadlineWatch::Clock::time_point deadline) { DeadlineWatch::instance().move(id_, deadline); }
    // Stops watching; true when the deadline had passed and the socket was shut down.
    bool release() {
        const bool expired = DeadlineWatch::instance().forget(id_);
        id_ = 0;
        return expired;
    }

private:
    DeadlineWatch::Id id_;
};

} // namespace linkmoor

#include "connection_watcher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <Poco/Exception.h>

#include "hexrt/log.h"

namespace community {

namespace {

// How long a refused connection is read after its answer, so that closing it resets nothing the
// client has still to read.
constexpr std::chrono::milliseconds kRefusalLinger{500};
constexpr std::chrono::milliseconds kRateWindow{2000};
// How long accepting rests when the process has no descriptor left, instead of trying at once again.
constexpr std::chrono::milliseconds kAcceptPause{100};
constexpr int kAcceptsPerWake = 64;

// A blank line ends a request head; the `searched` bytes before were looked at already.
bool holdsHeadEnd(std::string_view bytes, std::size_t searched) {
    const std::size_t from = searched > 2 ? searched - 2 : 0;
    return bytes.find("\n\n", from) != std::string_view::npos || bytes.find("\n\r\n", from) != std::string_view::npos;
}

bool isHeadRead(const std::string& bytes, std::size_t searched) {
    return holdsHeadEnd(bytes, searched) || bytes.size() >= ConnectionWatcher::kMaxHeadBytes;
}

// Bytes have arrived that nobody has read yet.
bool hasUnreadBytes(int descriptor) {
    pollfd polled{descriptor, POLLIN, 0};
    return ::poll(&polled, 1, 0) > 0;
}

bool isRetryable(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

class SteadyDeadlineClock : public DeadlineClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
};

} // namespace

DeadlineClock& steadyDeadlineClock() {
    static SteadyDeadlineClock clock;
    return clock;
}

ConnectionWatcher::ConnectionWatcher(const Poco::Net::ServerSocket& listening, const ConnectionLimits& limits,
                                     ConnectionQueue& queue, const std::atomic<long>& answered, BusyTally& busy,
                                     DeadlineClock& clock)
    : listening_(listening), limits_(limits), queue_(queue), answered_(answered), busy_(busy), clock_(clock),
      wakeDescriptor_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wakeDescriptor_ < 0) {
        throw std::runtime_error(std::string("cannot watch the connections: ") + std::strerror(errno));
    }
    listening_.setBlocking(false);
    thread_ = std::thread([this] { run(); });
}

ConnectionWatcher::~ConnectionWatcher() {
    stop();
    ::close(wakeDescriptor_);
}

void ConnectionWatcher::giveBack(std::unique_ptr<Connection> connection) {
    {
        std::lock_guard lock(returnedMutex_);
        if (isStopped_) {
            return;
        }
        returned_.push_back(std::move(connection));
    }
    wake();
}

void ConnectionWatcher::stop() {
    {
        std::lock_guard lock(returnedMutex_);
        isStopped_ = true;
    }
    wake();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void ConnectionWatcher::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor_, &one, sizeof one);
}

void ConnectionWatcher::run() {
    std::vector<pollfd> polled;
    for (;;) {
        polled.clear();
        const bool isAccepting = clock_.now() >= acceptPausedUntil_;
        polled.push_back({listening_.impl()->sockfd(), static_cast<short>(isAccepting ? POLLIN : 0), 0});
        polled.push_back({wakeDescriptor_, POLLIN, 0});
        for (const std::unique_ptr<Connection>& connection : waiting_) {
            polled.push_back({connection->descriptor(), POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), pollTimeoutMs(clock_.now())) < 0) {
            continue;  // interrupted
        }
        if (polled[1].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeDescriptor_, &count, sizeof count);
        }

        // Connections given back until now are idle before any newcomer is let in.
        std::vector<std::unique_ptr<Connection>> returned;
        {
            std::lock_guard lock(returnedMutex_);
            if (isStopped_) {
                break;
            }
            returned.swap(returned_);
        }
        const Clock::time_point now = clock_.now();
        for (std::unique_ptr<Connection>& connection : returned) {
            settle(std::move(connection), now);
        }
        const std::size_t watched = polled.size() - 2;
        for (std::size_t i = 0; i < watched; ++i) {
            if (polled[i + 2].revents != 0) {
                receive(waiting_[i], now);
            }
        }
        // A head that is not complete by its deadline is cut, as is an idle connection at the end of its wait.
        for (std::unique_ptr<Connection>& connection : waiting_) {
            if (connection && connection->deadline <= now) {
                connection.reset();
            }
        }
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), nullptr), waiting_.end());
        if ((polled[0].revents & POLLIN) != 0) {
            acceptWaiting(now);
        }
        busy_.logIfDue(now);
    }
    waiting_.clear();
    busy_.logIfDue(clock_.now(), true);
}

// A connection back from a worker: its next request may have come with the last one.
void ConnectionWatcher::settle(std::unique_ptr<Connection> connection, Clock::time_point now) {
    const std::string& ahead = connection->readAhead().readAhead();
    connection->deadline = now + (ahead.empty() ? limits_.keepAliveIdle : limits_.requestDeadline);
    if (!ahead.empty() && isHeadRead(ahead, 0)) {
        handOver(std::move(connection), now);
    } else {
        waiting_.push_back(std::move(connection));
    }
}

void ConnectionWatcher::receive(std::unique_ptr<Connection>& connection, Clock::time_point now) {
    char block[4096];
    const ssize_t received = ::recv(connection->descriptor(), block, sizeof block, MSG_DONTWAIT);
    if (received < 0 && isRetryable(errno)) {
        return;
    }
    if (received <= 0) {
        connection.reset();  // ended by its client, or failed
        return;
    }
    if (connection->isClosing) {
        return;
    }
    if (connection->isIdle()) {
        connection->deadline = now + limits_.requestDeadline;
    }
    ReadAheadSocketImpl& socket = connection->readAhead();
    const std::size_t searched = socket.readAhead().size();
    socket.append(block, static_cast<std::size_t>(received));
    if (isHeadRead(socket.readAhead(), searched)) {
        handOver(std::move(connection), now);
    }
}

void ConnectionWatcher::acceptWaiting(Clock::time_point now) {
    // A stream of new connections does not keep the waiting ones from being read.
    for (int accepted = 0; accepted < kAcceptsPerWake; ++accepted) {
        const int descriptor = ::accept4(listening_.impl()->sockfd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                hexrt::log::Logger::log(hexrt::log::Warning, "accept: %s", std::strerror(errno));
                acceptPausedUntil_ = now + kAcceptPause;
            }
            return;
        }
        auto connection = std::make_unique<Connection>(descriptor, open_);
        try {
            connection->socket().setNoDelay(true);
            connection->readAhead().setSendStall(limits_.sendStall);
        } catch (const Poco::Exception& e) {
            hexrt::log::Logger::log(hexrt::log::Warning, "accept: %s", e.displayText());
            continue;
        }
        connection->deadline = now + limits_.requestDeadline;
        if (open_ > limits_.maxConnections && !closeOldestIdle()) {
            refuse(std::move(connection), now, BusyTally::ConnectionLimit);
        } else {
            waiting_.push_back(std::move(connection));
        }
    }
}

void ConnectionWatcher::handOver(std::unique_ptr<Connection> connection, Clock::time_point now) {
    connection->lastRequestAt = now;
    if (isQueueTooLong(now)) {
        refuse(std::move(connection), now, BusyTally::RequestQueue);
        return;
    }
    queue_.push(std::move(connection));
}

// Answers 503 without a worker, then reads what the client still sends until it closes.
void ConnectionWatcher::refuse(std::unique_ptr<Connection> connection, Clock::time_point now,
                               BusyTally::Reason reason) {
    busy_.add(reason);
    static const std::string kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(connection->descriptor(), kBusy.data(), kBusy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(connection->descriptor(), SHUT_WR);
    connection->isClosing = true;
    connection->deadline = now + kRefusalLinger;
    waiting_.push_back(std::move(connection));
}

// The idle connection whose last request came first, and whose next one has not come, is closed
// to make room.
bool ConnectionWatcher::closeOldestIdle() {
    auto oldest = waiting_.end();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if ((*it)->isIdle() && (oldest == waiting_.end() || (*it)->lastRequestAt < (*oldest)->lastRequestAt) &&
            !hasUnreadBytes((*it)->descriptor())) {
            oldest = it;
        }
    }
    if (oldest == waiting_.end()) {
        return false;
    }
    waiting_.erase(oldest);
    return true;
}

// A queue that the workers work off quickly is no reason to turn a request away.
bool ConnectionWatcher::isQueueTooLong(Clock::time_point now) {
    const int unserved = queue_.unserved();
    const long answered = answered_;
    while (!answeredBefore_.empty() && answeredBefore_.front().first < now - kRateWindow) {
        answeredBefore_.pop_front();
    }
    answeredBefore_.emplace_back(now, answered);
    const long recently = answered - answeredBefore_.front().second;
    return unserved >= kLongestQueue || (unserved >= limits_.maxQueuedConnections && unserved > recently);
}

int ConnectionWatcher::pollTimeoutMs(Clock::time_point now) const {
    // Woken at least once a period, so that the busy counts are logged.
    Clock::time_point next = busy_.periodEnd();
    if (acceptPausedUntil_ > now) {
        next = std::min(next, acceptPausedUntil_);
    }
    for (const std::unique_ptr<Connection>& connection : waiting_) {
        next = std::min(next, connection->deadline);
    }
    // Rounded up: woken at the deadline, not just before it.
    const std::chrono::milliseconds untilNext =
        next <= now ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(next - now);
    const auto wait = clock_.longestWait(untilNext).count();
    return static_cast<int>(std::min<decltype(wait)>(wait, INT_MAX));
}

} // namespace community

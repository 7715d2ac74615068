/*
 * Receiving drains the bytes read ahead before it touches the socket; sending loops until all
 * bytes are taken or the peer stalls.
 */
#include "read_ahead_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

#include <Poco/Exception.h>

namespace community {

int ReadAheadSocketImpl::receiveBytes(void* buffer, int length, int flags) {
    if (ahead_.empty()) {
        if (isAheadOnly_) {
            // The reader sees 0 as the end of the stream; this flag tells missing bytes from a
            // real close.
            hasRunDry_ = true;
            return 0;
        }
        return StreamSocketImpl::receiveBytes(buffer, length, flags);
    }
    const std::size_t size = std::min(ahead_.size(), static_cast<std::size_t>(std::max(length, 0)));
    std::memcpy(buffer, ahead_.data(), size);
    ahead_.erase(0, size);
    return static_cast<int>(size);
}

int ReadAheadSocketImpl::sendBytes(const void* buffer, int length, int flags) {
    using Clock = std::chrono::steady_clock;
    const char* bytes = static_cast<const char*>(buffer);
    int sent = 0;
    Clock::time_point movedAt = Clock::now();
    while (sent < length) {
        // MSG_DONTWAIT leaves the waiting to poll below, where the stall limit applies;
        // MSG_NOSIGNAL makes a closed peer an error instead of SIGPIPE.
        const ssize_t moved = ::send(sockfd(), bytes + sent, static_cast<std::size_t>(length - sent),
                                     flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (moved > 0) {
            sent += static_cast<int>(moved);
            movedAt = Clock::now();
            continue;
        }
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error(errno);
        }
        // Counted from the last progress: with 5000 ms, a peer that last took bytes at 3 s is
        // given up at 8 s. Rounding up avoids spinning on zero-length polls.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(movedAt + sendStall_ - Clock::now());
        if (left.count() <= 0) {
            throw Poco::TimeoutException("the peer has taken no byte for the send stall");
        }
        pollfd polled{sockfd(), POLLOUT, 0};
        ::poll(&polled, 1, static_cast<int>(left.count()));
    }
    return sent;
}

} // namespace community

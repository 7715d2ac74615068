/*
 * Every read first passes through awaitBytes(), which polls the socket in slices so that the
 * cancel flag and the receive time-out are both looked at between slices; only then does Poco's
 * own read run.
 */
#include "mirror_session.h"

#include <chrono>

#include <Poco/Exception.h>

namespace filemirror {

namespace {

// How long one wait for the peer lasts before the cancel flag is read again.
const Poco::Timespan kCancelSlice(0, 100000);

class SteadyWaitClock : public WaitClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
};

} // namespace

WaitClock& steadyWaitClock() {
    static SteadyWaitClock clock;
    return clock;
}

bool MirrorSession::awaitBytes() {
    // Bytes the client already holds do not make the socket readable, so polling for them could
    // wait in vain.
    if (buffered() > 0) {
        return true;
    }
    const WaitClock::TimePoint start = clock_.now();
    const std::chrono::microseconds timeout(getTimeout().totalMicroseconds());
    while (!cancelled_) {
        if (socket().poll(kCancelSlice, Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR)) {
            return true;
        }
        // Checked after each empty slice, so a time-out of 250 ms is raised at about 300 ms.
        if (clock_.now() - start >= timeout) {
            throw Poco::TimeoutException();
        }
    }
    return false;
}

bool MirrorSession::awaitAnswer() {
    flushRequest();
    return awaitBytes();
}

int MirrorSession::read(char* buffer, std::streamsize length) {
    return awaitBytes() ? Poco::Net::HTTPClientSession::read(buffer, length) : 0;
}

} // namespace filemirror

#include "mirror_session.h"

#include <Poco/Exception.h>
#include <Poco/Timestamp.h>

namespace filemirror {

namespace {

// How long one wait for the peer lasts before the cancel flag is read again.
const Poco::Timespan kCancelSlice(0, 100000);

} // namespace

bool MirrorSession::awaitBytes() {
    if (buffered() > 0) {
        return true;
    }
    const Poco::Timestamp start;
    while (!cancelled_) {
        if (socket().poll(kCancelSlice, Poco::Net::Socket::SELECT_READ | Poco::Net::Socket::SELECT_ERROR)) {
            return true;
        }
        if (start.isElapsed(getTimeout().totalMicroseconds())) {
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

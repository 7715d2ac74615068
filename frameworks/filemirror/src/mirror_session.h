#pragma once

#include <atomic>
#include <string>

#include <Poco/Net/HTTPClientSession.h>

#include "wait_clock.h"

namespace filemirror {

// The HTTP client connection of a sync. Response bodies of known length are read straight from
// it into the caller's large buffer instead of through the client's small stream buffers.
//
// A read waits for the peer in short slices and gives up as soon as the mirror's cancel flag is
// up, so that a cancel from another thread ends a wait on a silent server at once instead of at
// the receive time-out. The receive time-out (getTimeout) is measured on `clock`.
class MirrorSession : public Poco::Net::HTTPClientSession {
public:
    MirrorSession(const std::string& host, Poco::UInt16 port, const std::atomic<bool>& cancelled,
                  WaitClock& clock = steadyWaitClock())
        : Poco::Net::HTTPClientSession(host, port), cancelled_(cancelled), clock_(clock) {}

    // Up to `length` bytes: first what the client already buffered, else one receive from the
    // socket. 0 when the peer closed or the cancel flag went up while waiting; network errors
    // are thrown and kept as networkException().
    int readSome(char* buffer, std::streamsize length) { return read(buffer, length); }

    // Sends what the request stream still holds, then waits for the first bytes of the answer;
    // false when the cancel flag went up first.
    bool awaitAnswer();

protected:
    int read(char* buffer, std::streamsize length) override;

private:
    // Waits until the peer has sent something (or closed); false when the cancel flag went up
    // first. Raises the receive time-out as the socket would, once the peer has been silent
    // for the whole time-out.
    bool awaitBytes();

    const std::atomic<bool>& cancelled_;
    WaitClock& clock_;
};

} // namespace filemirror

#pragma once
// The socket of a connection whose next request has been partly read already, by the thread that
// watches the waiting connections: the bytes read ahead come first, then the socket's own. Sending
// ends with a time-out once the peer has taken no byte for the send stall.

#include <chrono>
#include <cstddef>
#include <string>

#include <Poco/Net/StreamSocketImpl.h>

namespace community {

class ReadAheadSocketImpl : public Poco::Net::StreamSocketImpl {
public:
    // Takes over the connected socket `descriptor`.
    explicit ReadAheadSocketImpl(poco_socket_t descriptor) : StreamSocketImpl(descriptor) {}

    // The bytes read ahead that no receive has handed out yet.
    const std::string& readAhead() const { return ahead_; }
    // Bytes read from the socket past the ones read ahead so far.
    void append(const char* bytes, std::size_t size) { ahead_.append(bytes, size); }
    // Bytes taken from the socket but not used: they come before everything else.
    void putBack(const char* bytes, std::size_t size) { ahead_.insert(0, bytes, size); }
    // While set, receiving hands out the bytes read ahead and then reports the end of the stream
    // instead of waiting on the socket: a request head among them is read without waiting.
    void setAheadOnly(bool isAheadOnly) { isAheadOnly_ = isAheadOnly; }
    // A receive while only the bytes read ahead were handed out found none left: what was read
    // ahead does not hold all that the reader needed.
    bool hasRunDry() const { return hasRunDry_; }

    // How long a send waits at most for the peer to take a byte; 5 s until set.
    void setSendStall(std::chrono::milliseconds stall) { sendStall_ = stall; }

    using StreamSocketImpl::receiveBytes;
    int receiveBytes(void* buffer, int length, int flags = 0) override;
    // Sends every byte; throws Poco::TimeoutException when no byte moved for the send stall. The
    // socket's own send time-out would restart with every byte that moves.
    using StreamSocketImpl::sendBytes;
    int sendBytes(const void* buffer, int length, int flags = 0) override;

private:
    std::string ahead_;
    bool isAheadOnly_ = false;
    bool hasRunDry_ = false;
    std::chrono::milliseconds sendStall_{5000};
};

} // namespace community

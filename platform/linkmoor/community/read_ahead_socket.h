#pragma once
// The socket of a connection whose next request has been partly read already, by the thread that
// watches the waiting connections: the bytes read ahead come first, then the socket's own.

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

    using StreamSocketImpl::receiveBytes;
    int receiveBytes(void* buffer, int length, int flags = 0) override;

private:
    std::string ahead_;
    bool isAheadOnly_ = false;
    bool hasRunDry_ = false;
};

} // namespace community

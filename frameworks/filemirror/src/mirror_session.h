#pragma once

#include <Poco/Net/HTTPClientSession.h>

namespace filemirror {

// The HTTP client connection of a sync. Response bodies of known length are read straight from
// it into the caller's large buffer instead of through the client's small stream buffers.
class MirrorSession : public Poco::Net::HTTPClientSession {
public:
    using Poco::Net::HTTPClientSession::HTTPClientSession;

    // Up to `length` bytes: first what the client already buffered, else one receive from the
    // socket. 0 when the peer closed; network errors are thrown and kept as networkException().
    int readSome(char* buffer, std::streamsize length) { return read(buffer, length); }
};

} // namespace filemirror

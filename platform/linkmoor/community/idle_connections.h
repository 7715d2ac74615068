#pragma once
// The connections that wait for their next request while they hold a thread. When the threads
// run out, the one that has waited longest is closed to make room for a new connection.

#include <cstdint>
#include <map>
#include <set>
#include <mutex>

#include <Poco/Net/StreamSocket.h>

namespace community {

class IdleConnections {
public:
    using Id = std::uint64_t;

    // The connection begins to wait for its next request.
    Id rest(const Poco::Net::StreamSocket& socket);
    // It stops waiting; false when it was closed meanwhile to make room.
    bool wake(Id id);
    // Shuts down the connection that has waited longest and has no request arriving; false when
    // there is none.
    bool closeOldest();

private:
    std::mutex mutex_;
    std::map<Id, Poco::Net::StreamSocket> waiting_;  // ids grow: the first is the oldest
    std::set<Id> closed_;  // closed while they waited, until they wake
    Id nextId_ = 1;
};

} // namespace community

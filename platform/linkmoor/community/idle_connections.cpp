#include "idle_connections.h"

#include <Poco/Exception.h>

namespace community {

IdleConnections::Id IdleConnections::rest(const Poco::Net::StreamSocket& socket) {
    std::lock_guard lock(mutex_);
    const Id id = nextId_++;
    waiting_.emplace(id, socket);
    return id;
}

bool IdleConnections::wake(Id id) {
    std::lock_guard lock(mutex_);
    if (closed_.erase(id) > 0) {
        return false;
    }
    waiting_.erase(id);
    return true;
}

bool IdleConnections::closeOldest() {
    std::lock_guard lock(mutex_);
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        try {
            // A connection whose next request has arrived is about to be served.
            if (it->second.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ)) {
                continue;
            }
            it->second.shutdown();
        } catch (const Poco::Exception&) {
            // Closed by its client already: it ends by itself.
            continue;
        }
        closed_.insert(it->first);
        waiting_.erase(it);
        return true;
    }
    return false;
}

} // namespace community

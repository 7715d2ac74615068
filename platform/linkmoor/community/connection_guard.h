#pragma once
// Limits that keep slow, idle and surplus connections from holding the service's threads.

#include <chrono>

namespace community {

struct ConnectionLimits {
    std::chrono::milliseconds requestDeadline{5000};  // reading a whole request: header and body
    std::chrono::milliseconds keepAliveIdle{2000};    // waiting for the next request of a connection
    int maxRequestsPerConnection = 100;
    int maxQueuedConnections = 32;  // beyond it new connections are answered 503
    int maxMirrorTransfers = 8;     // mirror answers at once; the other threads stay for the API
};

// Called by a handler once the request's body is read: answering it has no deadline.
void requestIsRead();

} // namespace community

#pragma once
// Limits that keep slow, idle and surplus connections from holding the service's threads.
// Connections wait for a request without a thread; a worker thread serves a request once its
// head is complete.

#include <chrono>
#include <cstddef>

namespace Poco::Net {
class HTTPServerResponse;
}

namespace community {

struct ConnectionLimits {
    std::chrono::milliseconds requestDeadline{5000};  // reading a whole request: header and body
    // Waiting for the next request of a connection: longer than a client keeps an idle connection
    // (8 s for Poco's sessions), so no client sends on a connection the service has just closed.
    std::chrono::milliseconds keepAliveIdle{15000};
    std::chrono::milliseconds sendStall{5000};        // a send that moves no byte this long ends the connection
    std::chrono::milliseconds answerDeadline{10000};  // sending an API answer
    std::chrono::milliseconds longAnswerDeadline{std::chrono::minutes(10)};  // sending a mirror answer
    int maxRequestsPerConnection = 100;
    int maxThreads = 64;            // workers
    int maxQueuedConnections = 32;  // requests waiting for a worker beyond which new ones may get 503
    int maxConnections = 512;       // open at once; beyond it the oldest idle one is closed, else 503
    int maxMirrorTransfers = 8;     // large mirror answers at once; the other threads stay for the API
    std::size_t requestMemoryBytes = std::size_t{64} << 20;  // held by the API requests in flight together
    std::chrono::milliseconds busyLogPeriod{std::chrono::minutes(1)};  // one line of 503 counts per period
};

// Called by a handler once it has read the request's whole body: the connection may take another
// request after the answer. The work until the answer has the long answer's deadline.
void requestIsRead();
// Called by a handler before it sends an API answer: sending it has the answer deadline.
void answerBegins();
// Called by a handler before it sends a long answer (a mirror file): the long answer's deadline.
void longAnswerBegins();

// Answers 503 with "Retry-After: 1" and no body.
void sendBusy(Poco::Net::HTTPServerResponse& response);

} // namespace community

#pragma once
// What the request handlers share. Built before the server starts and then only read; the store,
// the login throttle, the request memory and the busy tally synchronise themselves.

#include <string>
#include <vector>

#include "busy_tally.h"
#include "community_config.h"
#include "community_store.h"
#include "login_throttle.h"
#include "request_memory.h"
#include "served_mirror.h"

namespace community {

struct CommunityContext {
    CommunityConfig config;
    CommunityStore* store = nullptr;
    LoginThrottle* logins = nullptr;
    const ServedMirror* mirror = nullptr;
    RequestMemory* requestMemory = nullptr;
    BusyTally* busy = nullptr;
    std::vector<std::string> hosts;  // the test-data sources that the handshake announces
};

} // namespace community

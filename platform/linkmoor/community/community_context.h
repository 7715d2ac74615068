#pragma once
// What the request handlers share. Built before the server starts and then only read; the store
// and the login throttle synchronise themselves.

#include <string>
#include <vector>

#include "community_config.h"
#include "community_store.h"
#include "login_throttle.h"
#include "served_mirror.h"

namespace community {

struct CommunityContext {
    CommunityConfig config;
    CommunityStore* store = nullptr;
    LoginThrottle* logins = nullptr;
    const ServedMirror* mirror = nullptr;
    std::vector<std::string> hosts;  // the test-data sources that the handshake announces
};

} // namespace community

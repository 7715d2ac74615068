#pragma once
// A community service and the process-wide client pointed at it, in a fresh application folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "linkmoor/services.h"
#include "linkmoor/testing/community_process.h"

namespace linkmoor::tests {

// Cheap password hashing keeps the account tests fast.
inline const char* const kFastHashing = R"("password_iterations": 1000)";

class ServiceTest : public ::testing::Test {
protected:
    // Starts the service with these members of its configuration.
    void start(const std::string& configMembers = kFastHashing) {
        const testing::CommunityOptions options{"", "{" + configMembers + "}"};
        community_ = std::make_unique<testing::ConnectedCommunity>(options);
        service_ = &community_->service();
        appDir_ = community_->appDataDir();
        services_ = Services::instance();
    }

    void TearDown() override { Services::instance()->enabled = true; }

    std::unique_ptr<testing::ConnectedCommunity> community_;
    testing::CommunityProcess* service_ = nullptr;
    std::string appDir_;
    Services* services_ = nullptr;
};

} // namespace linkmoor::tests

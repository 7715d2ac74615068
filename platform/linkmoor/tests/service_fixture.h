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
    // The service's configuration; every test may give its own.
    void start(const std::string& configMembers = kFastHashing, int timeoutMs = 5000) {
        service_ = std::make_unique<testing::CommunityProcess>(
            testing::CommunityOptions{"", "{" + configMembers + "}"});
        testing::writeClientSettings(app_.path(), service_->url(), timeoutMs);
        services_ = Services::instance();
        services_->enabled = true;
        ASSERT_TRUE(services_->initialize(app_.path(), app_.path(), Proxy()));
    }

    void TearDown() override {
        if (services_) {
            services_->enabled = true;
        }
    }

    testing::TemporaryFolder app_{"linkmoor-app"};
    std::unique_ptr<testing::CommunityProcess> service_;
    Services* services_ = nullptr;
};

} // namespace linkmoor::tests

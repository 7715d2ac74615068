/*
 * Runs the gateway's account calls (register, log in, log out) against a live test service. The
 * fixture starts the service and initializes the gateway before each test body, so a test sees
 * just the account step. Failures are collected through raisedBy and compared by dialog id and
 * fatal flag.
 */
#include <gtest/gtest.h>

#include "GatewayFixture.h"

namespace netgw_test {
namespace {

class AccountTest : public GatewayTest {
protected:
    void SetUp() override {
        start();
        // Without asset synchronisation, initialize prepares no mirror, so the account tests don't
        // depend on one.
        config_.syncAssets = false;
        initialize();
        // Each test begins logged out, whatever user initialize left stored.
        gateway_->logout();
    }
};

TEST_F(AccountTest, RegistrationLogsInAndLogOutForgetsTheUser) {
    gateway_->registerUser("ada@example.org", "ada", "correct horse");
    EXPECT_EQ(gateway_->getStoredUserName(), "ada");
    gateway_->logout();
    EXPECT_EQ(gateway_->getStoredUserName(), "");
    gateway_->login("ada", "correct horse");
    EXPECT_EQ(gateway_->getStoredUserName(), "ada");
}

TEST_F(AccountTest, RegistrationErrorsMapToDialogsFirstMatchWinning) {
    gateway_->registerUser("ada@example.org", "ada", "correct horse");
    struct Case {
        const char* email;
        const char* user;
        const char* password;
        const char* id;
    };
    // The first row breaks two rules at once and expects the name's dialog, which fixes the order
    // of precedence. The second differs from the registered address in letter case alone, so
    // addresses must compare without regard to case.
    const Case cases[] = {
        {"ada@example.org", "ada", "correct horse", "UsernameTakenDialog"},  // name and e-mail taken
        {"ADA@example.org", "grace", "correct horse", "EmailTakenDialog"},
        {"not an address", "grace", "correct horse", "InvalidEmailDialog"},
        {"grace@example.org", "grace", "short", "InvalidCredentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Raised raised = raisedBy([&] { gateway_->registerUser(c.email, c.user, c.password); });
        EXPECT_TRUE(raised.raised);
        EXPECT_FALSE(raised.fatal);
        EXPECT_EQ(raised.id, c.id);
        EXPECT_FALSE(raised.text.empty());
    }
}

TEST_F(AccountTest, LoginErrors) {
    gateway_->registerUser("ada@example.org", "ada", "correct horse");
    gateway_->logout();
    Raised raised = raisedBy([&] { gateway_->login("ada", "wrong horse"); });
    EXPECT_FALSE(raised.fatal);
    EXPECT_EQ(raised.id, "InvalidCredentials");

    // The password is right this time, so the error can come from the connection alone.
    community_->service().stop();
    raised = raisedBy([&] { gateway_->login("ada", "correct horse"); });
    EXPECT_TRUE(raised.raised);
    EXPECT_FALSE(raised.fatal);
    EXPECT_EQ(raised.id, "NetworkError");
}

TEST(AccountBeforeInitializeTest, IsANetworkError) {
    ServiceConfig config;
    CommunityNetworkGateway gateway(&config);
    EXPECT_EQ(raisedBy([&] { gateway.getStoredUserName(); }).id, "NetworkError");
    EXPECT_EQ(raisedBy([&] { gateway.logout(); }).id, "NetworkError");
}

} // namespace
} // namespace netgw_test

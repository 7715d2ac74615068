/*
 * Checks the account and configuration rules by calling the community functions directly, with no
 * service process. Names, addresses and versions go through plain accept or reject cases, many of
 * them right at a limit. Password and token tests compare results with each other, since salts and
 * tokens differ from call to call. The configuration test writes each JSON text to a temporary
 * file, because the loader takes a path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "account_rules.h"
#include "community_config.h"
#include "credentials.h"
#include "linkmoor/testing/community_process.h"

namespace {

// Letters, digits, dot, underscore and hyphen pass; blanks, punctuation such as a semicolon or
// quote, and non-ASCII letters do not.
TEST(AccountRules, UserNames) {
    const struct { const char* name; bool isValid; } cases[] = {
        {"alice", true}, {"A.b_c-9", true}, {"", false}, {"with blank", false},
        {"semi;colon", false}, {"quote'", false}, {"\xc3\xa9t\xc3\xa9", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(community::isValidUserName(c.name), c.isValid) << c.name;
    }
    // The length limit lies exactly here: 64 characters pass and 65 do not.
    EXPECT_TRUE(community::isValidUserName(std::string(64, 'x')));
    EXPECT_FALSE(community::isValidUserName(std::string(65, 'x')));
}

// The rejected cases each break one thing: a missing or doubled @, an empty part before it, a
// domain without an inner dot, or a blank or line break. The trailing newline matters because a
// loose pattern match could let it through.
TEST(AccountRules, EmailAddresses) {
    const struct { const char* email; bool isValid; } cases[] = {
        {"a@b.org", true}, {"first.last+tag@mail.example.com", true}, {"", false}, {"no-at.org", false},
        {"@b.org", false}, {"a@b", false}, {"a@.org", false}, {"a@b.org.", false}, {"a@@b.org", false},
        {"a@b@c.org", false}, {"a b@c.org", false}, {"a@b.org\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(community::isValidEmail(c.email), c.isValid) << c.email;
    }
}

TEST(AccountRules, PasswordsAreSaltedAndVerified) {
    const community::PasswordHash first = community::hashPassword("correct horse", 1000);
    const community::PasswordHash second = community::hashPassword("correct horse", 1000);
    // The same password hashed twice must get two salts, and through them two hashes, so equal
    // passwords cannot be recognised by comparing stored values.
    EXPECT_NE(first.saltHex, second.saltHex);
    EXPECT_NE(first.hashHex, second.hashHex);
    EXPECT_EQ(first.hashHex.find("correct"), std::string::npos);
    EXPECT_TRUE(community::verifyPassword("correct horse", first));
    EXPECT_FALSE(community::verifyPassword("correct horsf", first));
    EXPECT_FALSE(community::verifyPassword("", first));

    community::PasswordHash damaged = first;
    // Not hexadecimal, so the salt cannot be decoded; the right password must then be refused. The
    // hash is left intact so that only the salt can cause the refusal.
    damaged.saltHex = "zz";
    EXPECT_FALSE(community::verifyPassword("correct horse", damaged));
}

TEST(AccountRules, SessionTokensAreStoredAsDigests) {
    const std::string token = community::newSessionToken();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_NE(token, community::newSessionToken());
    // The digest must be repeatable, unlike the salted password hash, or a stored digest could not
    // be matched with a token presented later.
    EXPECT_EQ(community::tokenDigest(token), community::tokenDigest(token));
    EXPECT_NE(community::tokenDigest(token), token);
    // A fixed input with a fixed result: the comparisons above would also hold for a different
    // digest function, and this line would not.
    EXPECT_EQ(community::tokenDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(CommunityConfig, VersionsCompareByNumber) {
    EXPECT_TRUE(community::isVersionBelow("5.0.1", "5.1"));
    // Compared as text, "5.0.10" would sort before "5.0.9"; compared by number, 9 is below 10.
    EXPECT_TRUE(community::isVersionBelow("5.0.9", "5.0.10"));
    EXPECT_TRUE(community::isVersionBelow("", "1"));
    // A version is not below the same version written with an extra zero part.
    EXPECT_FALSE(community::isVersionBelow("5.1", "5.1.0"));
    EXPECT_FALSE(community::isVersionBelow("5.0.10", "5.0.9"));
    EXPECT_FALSE(community::isVersionBelow("6", "5.9.9"));
}

TEST(CommunityConfig, ConnectionDeadlinesLieBetweenATenthOfASecondAndAnHour) {
    const linkmoor::testing::TemporaryFolder folder("community-config");
    const std::string path = folder.file("community.json");
    // Both ends of the range are tried from each side: 100 and 3600000 are read, 99 and 3600001
    // are refused. A number written as a string is refused even though its value would fit.
    const struct {
        const char* json;
        bool isRead;
        long long requestMs;  // -1: the service's default
        long long idleMs;
    } cases[] = {
        {"{}", true, -1, -1},
        {R"({"request_deadline_ms": 100, "keep_alive_idle_ms": 3600000})", true, 100, 3600000},
        {R"({"keep_alive_idle_ms": 1500})", true, -1, 1500},
        {R"({"request_deadline_ms": 99})", false, 0, 0},
        {R"({"keep_alive_idle_ms": 3600001})", false, 0, 0},
        {R"({"request_deadline_ms": "5000"})", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before the loader opens it; trunc drops the previous case's text.
        std::ofstream(path, std::ios::trunc) << c.json;
        if (!c.isRead) {
            EXPECT_THROW(community::loadCommunityConfig(path), std::runtime_error);
            continue;
        }
        const community::CommunityConfig config = community::loadCommunityConfig(path);
        // An unset deadline is turned into -1 to match the table, which shows that the loader
        // leaves the default to the service instead of filling it in.
        EXPECT_EQ(config.requestDeadline ? config.requestDeadline->count() : -1, c.requestMs);
        EXPECT_EQ(config.keepAliveIdle ? config.keepAliveIdle->count() : -1, c.idleMs);
    }
}

} // namespace

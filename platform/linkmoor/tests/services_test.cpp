// The client library against a real vantrel-community on loopback.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "hexrt/json.h"
#include "service_fixture.h"

namespace {

using linkmoor::Credentials;
using linkmoor::Status;
using linkmoor::tests::kFastHashing;

// Runs the client library through handshake, device info, account and report calls against a
// community service started for each test, and checks both the returned status and what is left
// behind. A test calls start() first, since it sets the client, service and folder pointers that
// the rest relies on. Where the session must outlive one process, probe() runs a second program on
// the same data folder and hands back its output and exit code. Stored reports are read back from
// the service itself, so they show what arrived rather than what the client claims.
struct HandshakeAnswer {
    Status status;
    std::string message;
    std::string timestamp;
    std::vector<std::string> hosts;
};

HandshakeAnswer handshake(linkmoor::Services* services, const std::string& version) {
    HandshakeAnswer answer;
    answer.status = services->handshake("linux", "vantrel", version, "Test Device", "en", "store", "store", "app",
                                        answer.message, answer.timestamp, answer.hosts);
    return answer;
}

// Output and exit code of the second process.
std::pair<std::string, int> probe(const std::string& arguments) {
    std::string output;
    FILE* pipe = ::popen((std::string(LINKMOOR_SESSION_PROBE) + " " + arguments).c_str(), "r");
    if (!pipe) {
        return {"", -1};
    }
    char block[256];
    std::size_t n = 0;
    // Reading to the end of the stream before pclose lets the child finish writing, so it cannot
    // block on a full pipe while this process waits for it.
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) {
        output.append(block, n);
    }
    const int status = ::pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class Services : public linkmoor::tests::ServiceTest {};

TEST_F(Services, HandshakeAnswersTheConfiguredMessageAndHosts) {
    // The argument of start() replaces the default members, so the cheap hashing has to be
    // repeated in front of the added ones.
    start(std::string(kFastHashing) + R"(, "message": "Welcome back", "message_timestamp": "2026-12-01T10:00:00Z",
          "hosts": ["http://data-1.example/m/manifest.json", "http://data-2.example/manifest.json"])");
    const HandshakeAnswer answer = handshake(services_, "5.0.1");
    ASSERT_TRUE(answer.status.good()) << answer.status.toString();
    EXPECT_EQ(answer.message, "Welcome back");
    EXPECT_EQ(answer.timestamp, "2026-12-01T10:00:00Z");
    EXPECT_EQ(answer.hosts,
              (std::vector<std::string>{"http://data-1.example/m/manifest.json", "http://data-2.example/manifest.json"}));
}

TEST_F(Services, HandshakeNamesTheServiceItselfByDefault) {
    start();
    const HandshakeAnswer answer = handshake(services_, "5.0.1");
    ASSERT_TRUE(answer.status.good()) << answer.status.toString();
    EXPECT_TRUE(answer.message.empty());
    EXPECT_EQ(answer.hosts, std::vector<std::string>{service_->url() + "/mirror/manifest.json"});
}

TEST_F(Services, HandshakeOfAnOutdatedVersionGivesCode2) {
    start(std::string(kFastHashing) + R"(, "minimum_version": "5.0.10")");
    // 5.0.9 against 5.0.10 tells a numeric comparison from a textual one: as text, "9" sorts after
    // "10" and the old version would pass. 5.1 has fewer parts but is still newer.
    const HandshakeAnswer old = handshake(services_, "5.0.9");
    EXPECT_TRUE(old.status.error());
    EXPECT_EQ(old.status.code(), linkmoor::STATUS_OUTDATED);
    EXPECT_NE(old.status.toString().find("5.0.10"), std::string::npos);
    EXPECT_TRUE(handshake(services_, "5.0.10").status.good());
    EXPECT_TRUE(handshake(services_, "5.1").status.good());
}

TEST_F(Services, DeviceInfoAnswersTheConfiguredProperties) {
    start(std::string(kFastHashing) + R"(, "device_properties": {"server/restriction_reason/gl_velmora31": "driver"})");
    std::string answer;
    const Status status = services_->getDeviceInfo(R"({"device/name": "Test Device"})", answer);
    ASSERT_TRUE(status.good()) << status.toString();
    hexrt::JsonValue json;
    ASSERT_TRUE(json.fromString(answer, hexrt::Result::s_throwingResult));
    ASSERT_TRUE(json.isObject());
    EXPECT_EQ(std::string(json["server/restriction_reason/gl_velmora31"].stringD("")), "driver");

    // A rejected request must leave the caller's string as it was, which a preset value makes
    // visible.
    std::string empty = "unchanged";
    EXPECT_EQ(services_->getDeviceInfo("not json", empty).code(), linkmoor::STATUS_BAD_REQUEST);
    EXPECT_EQ(empty, "unchanged");
}

TEST_F(Services, RegistrationLoginAndLogoutWorkAcrossProcesses) {
    start();
    const std::string folder = appDir_;
    ASSERT_TRUE(services_->registerUser("ann@example.org", Credentials{"ann", "first-password"}).good());
    EXPECT_EQ(services_->getStoredUserName(), "ann");
    EXPECT_EQ(probe(folder + " stored-name"), std::make_pair(std::string("ann"), 0));

    // The other process ends the session that this one opened.
    EXPECT_EQ(probe(folder + " logout").second, 0);
    // The client in this process has to notice that the session is gone, so a name remembered from
    // the registration would fail here.
    EXPECT_EQ(services_->getStoredUserName(), "");

    // Names match regardless of case, and the session stores the registered spelling, not the one
    // typed at login.
    const Status login = services_->login(Credentials{"ANN", "first-password"});
    ASSERT_TRUE(login.good()) << login.toString();
    EXPECT_EQ(services_->getStoredUserName(), "ann");
    EXPECT_EQ(probe(folder + " stored-name").first, "ann");
    EXPECT_TRUE(services_->logout().good());
    EXPECT_EQ(probe(folder + " stored-name").first, "");
    EXPECT_TRUE(services_->logout().good()) << "logging out twice is harmless";
}

TEST_F(Services, RegistrationErrorsCarryTheirBits) {
    start();
    ASSERT_TRUE(services_->registerUser("bo@example.org", Credentials{"bo", "bo-password"}).good());
    // Registering opens a session. Ending it here means that the empty name checked after the loop
    // proves that no failed registration opened another.
    ASSERT_TRUE(services_->logout().good());

    // The codes are bits that can combine: a taken name (4) and a taken e-mail (8) give 12. The
    // first row also differs from the registered account in case only, so both comparisons must
    // ignore case. In the last row the invalid name yields 1 alone, not 9, although the e-mail is
    // taken.
    const struct { const char* name; const char* email; const char* user; const char* password; int code; } cases[] = {
        {"name and e-mail taken", "BO@example.org", "Bo", "other-password", 4 | 8},
        {"name taken", "new@example.org", "bo", "other-password", 4},
        {"e-mail taken", "bo@example.org", "carl", "other-password", 8},
        {"invalid e-mail", "carl-at-example.org", "carl", "other-password", 16},
        {"short password", "carl@example.org", "carl", "short", 1},
        {"invalid name with a taken e-mail reveals nothing", "bo@example.org", "c a r l", "other-password", 1},
    };
    for (const auto& c : cases) {
        const Status status = services_->registerUser(c.email, Credentials{c.user, c.password});
        EXPECT_EQ(status.code(), c.code) << c.name << ": " << status.toString();
        EXPECT_FALSE(status.toString().empty()) << c.name;
    }
    EXPECT_EQ(services_->getStoredUserName(), "");
}

TEST_F(Services, WrongPasswordOrUnknownUserGivesBit1) {
    start();
    ASSERT_TRUE(services_->registerUser("dee@example.org", Credentials{"dee", "dee-password"}).good());
    ASSERT_TRUE(services_->logout().good());
    // One wrong final letter, an unknown name with a password that exists, and an empty password.
    for (const Credentials& wrong : {Credentials{"dee", "dee-passwore"}, Credentials{"nobody", "dee-password"},
                                     Credentials{"dee", ""}}) {
        const Status status = services_->login(wrong);
        // Masking checks this bit alone and leaves the status free to carry others.
        EXPECT_EQ(status.code() & linkmoor::STATUS_INVALID_CREDENTIALS, linkmoor::STATUS_INVALID_CREDENTIALS);
        EXPECT_EQ(services_->getStoredUserName(), "");
    }
}

TEST_F(Services, BeginAndEndReportsAreStored) {
    start();
    const std::string description = R"({"test_id": "gl_velmora31", "version": 1})";
    const std::string result = R"({"test_id": "gl_velmora31", "results": []})";
    ASSERT_TRUE(services_->testBegin(description).good());
    ASSERT_TRUE(services_->endTest(result).good());
    // Sent from another process, this report must land in the same store, after the two before it.
    // Its text is not JSON, so the service has to keep it as received.
    EXPECT_EQ(probe(appDir_ + " begin second").second, 0);
    const auto reports = service_->storedReports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], std::make_pair(std::string("begin"), description));
    EXPECT_EQ(reports[1], std::make_pair(std::string("end"), result));
    EXPECT_EQ(reports[2], std::make_pair(std::string("begin"), std::string("second")));
}

TEST_F(Services, ProbeExitsWithFailureForTheClientsOwnCodes) {
    start();
    // The service is stopped only after start() has set up the folder, so the probe initializes
    // normally and fails at sending.
    service_->stop();
    const auto [output, exitCode] = probe(appDir_ + " begin unreachable");
    // The code is printed last, without a newline, so it is what follows the final line break.
    // With no line break, rfind gives npos, and adding 1 wraps to 0, which takes the whole output.
    EXPECT_EQ(output.substr(output.rfind('\n') + 1), "256") << output;
    EXPECT_EQ(exitCode, 1) << "status 256 must not read as success";
}

TEST_F(Services, ReportsFailWhenSwitchedOff) {
    start();
    // This switch sits on the process-wide client and would outlast the test; TearDown turns it
    // back on.
    services_->enabled = false;
    EXPECT_EQ(services_->testBegin("{}").code(), linkmoor::STATUS_UNAVAILABLE);
    EXPECT_EQ(services_->endTest("{}").code(), linkmoor::STATUS_UNAVAILABLE);
    EXPECT_TRUE(service_->storedReports().empty());
}

TEST_F(Services, ReportsFailWhenTheServiceRefusesThem) {
    start(std::string(kFastHashing) + R"(, "refuse_test_begin": true)");
    const Status begin = services_->testBegin("{}");
    EXPECT_EQ(begin.code(), linkmoor::STATUS_REFUSED);
    EXPECT_FALSE(begin.toString().empty());
    EXPECT_TRUE(services_->endTest("{}").good());

    // A second start() replaces the service and refreshes the fixture's pointers. The two halves
    // show that refusing one kind of report leaves the other accepted.
    start(std::string(kFastHashing) + R"(, "refuse_test_end": true)");
    EXPECT_TRUE(services_->testBegin("{}").good());
    EXPECT_EQ(services_->endTest("{}").code(), linkmoor::STATUS_REFUSED);
}

} // namespace

// Passwords and session tokens never show in a log line or in the clear in a file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "file_bytes.h"
#include "hexrt/log.h"
#include "service_fixture.h"
#include "session_store.h"

namespace {

namespace fs = std::filesystem;
using namespace linkmoor::tests;

// Keeps every message it is given as text in memory, one per line, so that a test can search the
// client's whole log for a secret.
class CaptureSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override { text += std::string(message.full()) + "\n"; }
    std::string text;
};

// Every file below `root` that holds `secret`.
std::vector<std::string> filesHolding(const fs::path& root, const std::string& secret) {
    // Walks all subfolders and compares raw bytes, so it also finds a secret inside a binary file
    // such as a database, provided it stands there unchanged.
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && readFile(entry.path()).find(secret) != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    // The mask drops the file type and keeps the permission and special bits: a directory with
    // st_mode 040700 gives 0700. The failure value 0xffff is greater than 07777, so it never
    // equals a real mode.
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xffff;
}

class Secrets : public linkmoor::tests::ServiceTest {
protected:
    // The capturing logger becomes the global one before the test body calls `start`, so messages
    // logged from the start on are captured as well.
    void SetUp() override {
        logger_ = std::make_shared<hexrt::log::Logger>();
        sink_ = std::make_shared<CaptureSink>();
        sink_->setMinSeverity(0);
        logger_->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger_);
    }
    void TearDown() override {
        // Takes this test's logger out of the global place before the base class tears down, so
        // that it does not carry over into the next test.
        hexrt::log::Logger::setTheGlobal(nullptr);
        ServiceTest::TearDown();
    }

    std::shared_ptr<hexrt::log::Logger> logger_;
    std::shared_ptr<CaptureSink> sink_;
};

TEST_F(Secrets, NeitherPasswordNorTokenIsLoggedOrStoredInTheClear) {
    start();
    const std::string password = "Pa55-unique-secret-7f3a";
    const linkmoor::Credentials credentials{"erin", password};
    ASSERT_TRUE(services_->registerUser("erin@example.org", credentials).good());
    // The wrong password contains the right one, so a log line that quoted the failed attempt
    // would be found by the same search.
    ASSERT_TRUE(services_->login(linkmoor::Credentials{"erin", "wrong-" + password}).error());
    ASSERT_TRUE(services_->login(credentials).good());
    ASSERT_TRUE(services_->testBegin(R"({"test_id": "gl_velmora31"})").good());
    ASSERT_TRUE(services_->endTest(R"({"results": []})").good());

    const linkmoor::SessionStore store(appDir_ + "/linkmoor");
    const std::optional<linkmoor::StoredSession> session = store.load();
    ASSERT_TRUE(session.has_value());
    const std::string token = session->token;
    // An empty token would be "found" in any text, and a very short one could match by chance;
    // this length makes a match meaningful.
    ASSERT_GE(token.size(), 32u);
    EXPECT_EQ(modeOf(appDir_ + "/linkmoor"), 0700u);
    EXPECT_EQ(modeOf(store.filePath()), 0600u);
    EXPECT_EQ(modeOf(service_->dataDir()), 0700u);

    // The service is stopped before its output and files are searched, so the search covers what
    // it writes up to its end.
    service_->stop();
    const std::string serviceLog = service_->output();
    EXPECT_NE(serviceLog.find("registered erin"), std::string::npos) << "the service logs, just not secrets";
    for (const std::string& secret : {password, token}) {
        EXPECT_EQ(sink_->text.find(secret), std::string::npos);
        EXPECT_EQ(serviceLog.find(secret), std::string::npos);
        // This folder includes the session file that `store` has just loaded the token from, so
        // the token must not stand there in the clear either.
        EXPECT_EQ(filesHolding(appDir_, secret), std::vector<std::string>());
        // Searching from the parent folder also covers files that lie beside the data folder.
        EXPECT_EQ(filesHolding(fs::path(service_->dataDir()).parent_path(), secret), std::vector<std::string>());
    }
}

TEST_F(Secrets, LogoutRemovesTheStoredSession) {
    start();
    ASSERT_TRUE(services_->registerUser("finn@example.org", linkmoor::Credentials{"finn", "finn-password"}).good());
    const linkmoor::SessionStore store(appDir_ + "/linkmoor");
    // Registration alone already leaves a stored session; without this check the test would pass
    // even if none had ever been written.
    ASSERT_TRUE(fs::exists(store.filePath()));
    ASSERT_TRUE(services_->logout().good());
    EXPECT_FALSE(fs::exists(store.filePath()));
    // An iterator equals the end iterator only when the folder has no entries, so logout must
    // leave no other file behind. The folder itself must still exist, or the iterator's
    // constructor throws.
    EXPECT_EQ(fs::directory_iterator(appDir_ + "/linkmoor"), fs::directory_iterator());
}

} // namespace

/*
 * Checks that errors thrown inside runCommand can be kept after it returns. The reporter hands
 * each error to a callback object that stores a clone, and the test reads id, text and fatality
 * from the clones once all commands have ended.
 */
#include "service/BackgroundTaskCallback.h"
#include "service/BenchmarkException.h"
#include "service/CommandRunner.h"

#include <hexrt/log.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Keeps each reported error as the service does: its own clone, shared with the callback task.
class ErrorKeeper : public BackgroundTaskCallback {
public:
    void postCursorUpdate(std::function<void()>) override {}
    void reportError(const BenchmarkException& error) override {
        // The reported object is gone once runCommand's handler ends, so a stored reference would
        // dangle. The shared pointer takes ownership of the clone.
        errors.emplace_back(error.clone());
    }
    void finishInitialization(std::int64_t) override {}
    void finishSynchronization() override {}
    void showProgressMessage(const std::string&) override {}
    void showProgress(float, std::int64_t, std::int64_t) override {}
    void loggedIn(const std::string&) override {}
    void loggedOut() override {}
    void signedUp() override {}
    void showServerMessage(const std::string&) override {}
    void finishTests() override {}
    void finishSession() override {}
    void startTest(const TestItem&, const tfw::Graphics&, const tfw::Descriptor&) override {}
    void testLoaded() override {}
    void setDictionary(std::shared_ptr<Dictionary>) override {}

    std::vector<std::shared_ptr<BenchmarkException>> errors;
};

class QuietLog : public ::testing::Test {
protected:
    // runCommand logs each caught error through the global logger, so one is installed before each
    // test; this one gets no sink.
    void SetUp() override { hexrt::log::Logger::setTheGlobal(std::make_shared<hexrt::log::Logger>()); }
    void TearDown() override { hexrt::log::Logger::setTheGlobal(nullptr); }
};

using BackgroundTaskCallbackTest = QuietLog;

TEST_F(BackgroundTaskCallbackTest, ReportedErrorsOutliveTheCommandAndKeepTheirClass) {
    ErrorKeeper keeper;
    ErrorReporter report = [&keeper](const BenchmarkException& error) { keeper.reportError(error); };
    runCommand([] { throw FatalBenchmarkException("OutdatedDialog", "update needed"); }, report);
    runCommand([] { throw BenchmarkException("InvalidEmailDialog", "bad address"); }, report);
    // Not a BenchmarkException, so runCommand wraps it in a temporary fatal error; that temporary
    // too must survive as a clone.
    runCommand([] { throw std::logic_error("broken"); }, report);

    // Stops the test here on a wrong count, since the loop below indexes three entries.
    ASSERT_EQ(keeper.errors.size(), 3u);
    const struct { const char* id; const char* message; bool fatal; } expected[] = {
        {"OutdatedDialog", "update needed", true},
        {"InvalidEmailDialog", "bad address", false},
        {"InternalError", "broken", true},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keeper.errors[i]->id, expected[i].id);
        EXPECT_STREQ(keeper.errors[i]->what(), expected[i].message);
        // Only the middle error is not fatal; a clone cut down to the base class would fail for
        // the first and third.
        EXPECT_EQ(keeper.errors[i]->isFatal(), expected[i].fatal);
    }
}

} // namespace

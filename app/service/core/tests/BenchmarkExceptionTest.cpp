/*
 * Checks that cloning keeps an error's class, and how runCommand treats each kind of exception.
 * The fixture installs a logger whose sink stores its lines and passes a reporter that stores what
 * it is given, so a test can compare both records after the command has returned.
 */
#include "service/BenchmarkException.h"
#include "service/CommandRunner.h"

#include <hexrt/log.h>
#include <hexrt/require.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(BenchmarkException, CloneKeepsClassAndTexts) {
    FatalBenchmarkException fatal("NetworkError", "no route");
    // Cloning through the base reference proves that the call reaches the derived class.
    const BenchmarkException& asBase = fatal;
    std::unique_ptr<BenchmarkException> copy(asBase.clone());
    EXPECT_TRUE(copy->isFatal()) << "a fatal error seen through its base stays fatal";
    // Checks the object's class itself, which isFatal alone would not prove.
    EXPECT_NE(dynamic_cast<FatalBenchmarkException*>(copy.get()), nullptr);
    EXPECT_EQ(copy->id, "NetworkError");
    EXPECT_STREQ(copy->what(), "no route");

    BenchmarkException plain("BatteryConnected", "");
    std::unique_ptr<BenchmarkException> plainCopy(plain.clone());
    EXPECT_FALSE(plainCopy->isFatal());
    EXPECT_EQ(plainCopy->id, "BatteryConnected");
    EXPECT_STREQ(plainCopy->what(), "");
}

class CapturingSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        lines.emplace_back(message.severity(), message.text());
    }
    std::vector<std::pair<int, std::string>> lines;
};

// Holds copies of the texts, because the reported error ends with the handler that reports it.
struct Reported {
    std::string id;
    std::string message;
    bool fatal;
};

class CommandRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto logger = std::make_shared<hexrt::log::Logger>();
        // Shared with the logger, so the test can read the lines the logger delivers.
        sink_ = std::make_shared<CapturingSink>();
        sink_->setMinSeverity(0);
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
    }
    void TearDown() override { hexrt::log::Logger::setTheGlobal(nullptr); }

    void run(const std::function<void()>& work) {
        runCommand(work, [this](const BenchmarkException& error) {
            reported_.push_back({error.id, error.what(), error.isFatal()});
        });
    }

    std::shared_ptr<CapturingSink> sink_;
    std::vector<Reported> reported_;
};

TEST_F(CommandRunnerTest, WorkThatSucceedsReportsNothing) {
    bool ran = false;
    run([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(reported_.empty());
    EXPECT_TRUE(sink_->lines.empty());
}

// The first two cases keep their own id and fatality. The last two take the general handler, one
// from the runtime_error branch of the standard exceptions and one from the logic_error branch.
TEST_F(CommandRunnerTest, MapsEachErrorKind) {
    struct Case {
        const char* name;
        std::function<void()> work;
        Reported expected;
    };
    const Case cases[] = {
        {"benchmark error passes as it is",
         [] { throw BenchmarkException("InvalidCredentials", "wrong password"); },
         {"InvalidCredentials", "wrong password", false}},
        {"fatal benchmark error stays fatal",
         [] { throw FatalBenchmarkException("SyncErrorDialog", "All sync hosts failed."); },
         {"SyncErrorDialog", "All sync hosts failed.", true}},
        {"runtime error becomes the fatal internal error",
         [] { throw std::runtime_error("disk full"); },
         {"InternalError", "disk full", true}},
        {"out of range becomes the fatal internal error",
         [] { throw std::out_of_range("invalid vector subscript"); },
         {"InternalError", "invalid vector subscript", true}},
    };
    for (const Case& c : cases) {
        // Both records start empty for each case, so a size of 1 below means exactly one report
        // and one log line for this case.
        reported_.clear();
        sink_->lines.clear();
        run(c.work);
        // An assertion, not an expectation, because the next lines read the first entry; the case
        // name tells which one failed.
        ASSERT_EQ(reported_.size(), 1u) << c.name;
        EXPECT_EQ(reported_[0].id, c.expected.id) << c.name;
        EXPECT_EQ(reported_[0].message, c.expected.message) << c.name;
        EXPECT_EQ(reported_[0].fatal, c.expected.fatal) << c.name;
        ASSERT_EQ(sink_->lines.size(), 1u) << c.name;
        EXPECT_EQ(sink_->lines[0].first, hexrt::log::Error) << c.name;
        // The disk case, for example, logs "error: InternalError: disk full".
        EXPECT_EQ(sink_->lines[0].second, "error: " + c.expected.id + ": " + c.expected.message) << c.name;
    }
}

TEST_F(CommandRunnerTest, BrokenRequirementBecomesTheFatalInternalError) {
    // The false condition must surface as a standard exception to be mapped. Its text is left
    // unchecked.
    run([] { HEXRT_REQUIRE(1 + 1 == 3); });
    ASSERT_EQ(reported_.size(), 1u);
    EXPECT_EQ(reported_[0].id, "InternalError");
    EXPECT_TRUE(reported_[0].fatal);
}

TEST_F(CommandRunnerTest, NonStandardErrorsPassThrough) {
    // An int matches neither handler in runCommand, so it reaches the caller with nothing
    // reported.
    EXPECT_THROW(run([] { throw 42; }), int);
    EXPECT_TRUE(reported_.empty());
}

} // namespace

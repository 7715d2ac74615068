/*
 * Drives a TestRunner through load, run, cancel and getResult with a probe plug-in whose behaviour
 * is chosen by a name in the descriptor. The fixture holds one runner, a host context that records
 * calls, and a sink that collects log lines. The order of context calls shows when a test was
 * ended and who released the context, while the result group and the log show how a failure is
 * reported. Successful loads are run on a Poco thread, because the probe and some tests read the
 * thread's priority through Poco.
 */
#include "service/BenchmarkException.h"
#include "service/TestRunner.h"

#include <testfw/GraphicsContext.h>
#include <testfw/descriptor.h>

#include <hexrt/log.h>

#include <Poco/Runnable.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps the text of each message. The lock is needed because the runner can log from the worker
// thread while the test thread owns the sink.
class CapturingSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(message.text());
    }
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Records what the test does with the host's context, and counts the frames it presents.
class RecordingContext : public GraphicsContext {
public:
    // Must answer true: the probe's terminate() raises an error when the context cannot be made
    // current.
    bool makeCurrent() override {
        record("makeCurrent");
        return true;
    }
    bool doneCurrent() override {
        record("doneCurrent");
        return true;
    }
    // Frames are counted apart from calls_, because their number depends on timing and would spoil
    // the exact call lists the tests compare.
    bool swapBuffers() override {
        std::lock_guard<std::mutex> guard(mutex_);
        ++swaps_;
        swapped_.notify_all();
        return true;
    }
    int type() override { return CONTEXT_NONE; }
    int majorVersion() override { return 0; }
    int minorVersion() override { return 0; }
    bool hasFlag(int) override { return false; }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }

    // Waits (bounded) until the test has presented `count` frames.
    bool waitForSwaps(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is tested before the first wait, so frames presented before this call
        // count too. The answer is false if the minute passes first.
        return swapped_.wait_for(lock, std::chrono::minutes(1), [&] { return swaps_ >= count; });
    }

private:
    void record(const char* call) {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(call);
    }
    std::mutex mutex_;
    std::condition_variable swapped_;
    std::vector<std::string> calls_;
    int swaps_ = 0;
};

// Runs a function on a Poco thread, the kind of thread the service's commands run on.
class PocoThreadRun : public Poco::Runnable {
public:
    // The thread starts inside the constructor, which works because body_ and thread_ are both
    // initialised before the constructor's own body runs. Poco keeps only a reference to the
    // Runnable, so this object must outlive the thread: join before it goes away.
    explicit PocoThreadRun(std::function<void()> body) : body_(std::move(body)) { thread_.start(*this); }
    void join() { thread_.join(); }
    // Gives false when the thread is still running after the given time, so a hanging run fails a
    // test instead of blocking it.
    bool tryJoin(long milliseconds) { return thread_.tryJoin(milliseconds); }
    void run() override { body_(); }

private:
    std::function<void()> body_;
    Poco::Thread thread_;
};

// Joins before returning, so the body may capture locals by reference and the caller can read what
// it wrote without a lock.
void onPocoThread(std::function<void()> body) {
    PocoThreadRun run(std::move(body));
    run.join();
}

// The behaviour travels in raw_config, from which the probe reads it in init(). The factory name
// is given without the "create_test_" prefix that the exported functions carry.
tfw::Descriptor probeDescriptor(const std::string& behaviour,
                                std::vector<std::string> libraries = {"probe"},
                                const std::string& factory = "probe") {
    tfw::Descriptor descriptor;
    descriptor.test_id = "probe_test";
    descriptor.factory_method = factory;
    descriptor.preload_libs = std::move(libraries);
    descriptor.raw_config = hexrt::JsonValue::object();
    descriptor.raw_config["behaviour"] = behaviour;
    return descriptor;
}

bool hasFlag(const tfw::ResultGroup& group, const std::string& flag) {
    for (const std::string& f : group.flags) {
        if (f == flag) {
            return true;
        }
    }
    return false;
}

class TestRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { captureLog(); }
    // Empties the global slot, so that code running after this test does not log into its sink.
    void TearDown() override { hexrt::log::Logger::setTheGlobal(nullptr); }

    // Installs a new logger and sink together. Tests that loop over cases call it again, so each
    // case starts with no lines.
    void captureLog() {
        auto logger = std::make_shared<hexrt::log::Logger>();
        sink_ = std::make_shared<CapturingSink>();
        sink_->setMinSeverity(0);
        logger->addSink(sink_);
        hexrt::log::Logger::setTheGlobal(logger);
    }

    void load(const tfw::Descriptor& descriptor) { runner_.load(kPluginDir, descriptor, &context_); }

    // The single result's status and error text.
    void expectOnly(tfw::Result::Status status, const std::string& error) {
        // A failed ASSERT leaves only this helper, not the calling test, but it does protect the
        // index 0 below from an empty list.
        tfw::ResultGroup group = runner_.getResult();
        ASSERT_EQ(group.results.size(), 1u);
        EXPECT_EQ(group.results[0].status, status);
        EXPECT_EQ(group.results[0].error_string, error);
    }

    // run() raises BenchmarkException when no test is installed, which makes it usable as a check
    // for that state.
    void expectNothingLoaded() {
        EXPECT_THROW(runner_.run(), BenchmarkException);
    }

    const std::string kPluginDir = PROBE_PLUGIN_DIR;
    std::shared_ptr<CapturingSink> sink_;
    // The runner keeps the pointer to this context after load(). Declared before runner_, the
    // context is destroyed after it.
    RecordingContext context_;
    TestRunner runner_;
};

TEST_F(TestRunnerTest, LoadedTestHoldsTheOkPlaceholder) {
    load(probeDescriptor("succeed"));
    tfw::ResultGroup group = runner_.getResult();
    ASSERT_EQ(group.results.size(), 1u);
    const tfw::Result& placeholder = group.results[0];
    EXPECT_EQ(placeholder.status, tfw::Result::OK);
    EXPECT_EQ(placeholder.test_id, "probe_test");
    EXPECT_EQ(placeholder.result_id, "probe_test");
    // The probe reports a score of 100 after a run, so -1 shows that this result does not come
    // from one.
    EXPECT_EQ(placeholder.score, -1.0);
    EXPECT_TRUE(context_.calls().empty()) << "a loaded test is not terminated";
    EXPECT_TRUE(sink_->lines().empty());
}

// Each of these cases ends in the same status, so the log is what tells them apart. When the
// factory is found but returns no test, nothing is logged. "..probe" has no separator and is still
// refused.
TEST_F(TestRunnerTest, FailuresBeforeCreationGiveCannotCreateTest) {
    struct Case {
        const char* name;
        tfw::Descriptor descriptor;
        std::vector<std::string> log;
    };
    const std::string dir = kPluginDir;
    const Case cases[] = {
        {"empty library list", probeDescriptor("succeed", {}), {"Cannot create test factory."}},
        {"no library exports the factory", probeDescriptor("succeed", {"probe"}, "absent"),
         {"Cannot create test factory."}},
        {"factory returns no test", probeDescriptor("succeed", {"probe"}, "null"), {}},
        {"name with a separator", probeDescriptor("succeed", {"sub/probe"}),
         {"Cannot load library: " + dir + "/sub/probe.so (the name leaves the plug-in folder)"}},
        {"name climbing out", probeDescriptor("succeed", {"..probe"}),
         {"Cannot load library: " + dir + "/..probe.so (the name leaves the plug-in folder)"}},
    };
    for (const Case& c : cases) {
        captureLog();
        runner_.load(kPluginDir, c.descriptor, &context_);
        SCOPED_TRACE(c.name);
        expectOnly(tfw::Result::FAILED, "STATUS_CANNOT_CREATE_TEST");
        EXPECT_EQ(sink_->lines(), c.log);
        expectNothingLoaded();
    }
}

TEST_F(TestRunnerTest, MissingLibraryStopsTheListAtIt) {
    // The first library does export the factory, yet one missing library later in the list fails
    // the whole load.
    load(probeDescriptor("succeed", {"probe", "probe_missing", "probe_twin"}));
    expectOnly(tfw::Result::FAILED, "STATUS_CANNOT_CREATE_TEST");
    std::vector<std::string> lines = sink_->lines();
    ASSERT_EQ(lines.size(), 1u) << "the third library is not tried";
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // text after the bracket comes from the system's loader and is not compared.
    EXPECT_EQ(lines[0].rfind("Cannot load library: " + kPluginDir + "/probe_missing.so (", 0), 0u)
        << lines[0];
    // The first and the last occurrence differ only if the file name appears twice, once in the
    // path and once in the loader's message.
    EXPECT_NE(lines[0].find("probe_missing.so"), lines[0].rfind("probe_missing.so"))
        << "the loader's own error text follows the path: " << lines[0];
    expectNothingLoaded();
}

// Both libraries export the same factory, and the probe reports the file name it was loaded under.
// Swapping the list must swap the winner, which rules out a choice by name.
TEST_F(TestRunnerTest, LastLibraryExportingTheFactoryWins) {
    for (const auto& [libraries, winner] :
         {std::pair{std::vector<std::string>{"probe", "probe_twin"}, "library=probe_twin"},
          std::pair{std::vector<std::string>{"probe_twin", "probe"}, "library=probe"}}) {
        load(probeDescriptor("succeed", libraries));
        onPocoThread([&] { runner_.run(); });
        tfw::ResultGroup group = runner_.getResult();
        ASSERT_EQ(group.results.size(), 1u);
        EXPECT_EQ(group.results[0].status, tfw::Result::OK);
        EXPECT_EQ(group.results[0].score, 100.0);
        EXPECT_TRUE(hasFlag(group, winner)) << winner;
    }
}

TEST_F(TestRunnerTest, FailedInitIsReportedAndTheTestEndedAtOnce) {
    struct Case {
        const char* behaviour;
        tfw::Result::Status status;
        const char* error;
    };
    // An OK claimed by the test does not outweigh a failed init. In the cancelled case the status
    // has to come from the runner, since the probe's result() looks at isCancelled() only after a
    // run.
    const Case cases[] = {
        {"fail_init", tfw::Result::FAILED, "SHADER_ERROR"},        // the test's own group
        {"fail_init_silent", tfw::Result::FAILED, "INIT_FAILED"},  // no readable group
        {"fail_init_claim_ok", tfw::Result::FAILED, "INIT_FAILED"},
        {"cancel_in_init", tfw::Result::CANCELLED, ""},
        {"fail_init_current", tfw::Result::FAILED, ""},  // the test's own group, no error text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        RecordingContext context;
        runner_.load(kPluginDir, probeDescriptor(c.behaviour), &context);
        // The first pair is the probe's terminate(), the last doneCurrent is the runner's release.
        // With "fail_init_current" init itself adds one more makeCurrent in front.
        std::vector<std::string> expected{"makeCurrent", "doneCurrent", "doneCurrent"};
        if (std::string(c.behaviour) == "fail_init_current") {
            expected.insert(expected.begin(), "makeCurrent");
        }
        EXPECT_EQ(context.calls(), expected)
            << "terminated with its own context, then released on this thread before load returned";
        expectOnly(c.status, c.error);
        expectNothingLoaded();
    }
}

TEST_F(TestRunnerTest, CancelDuringLoadEndsTheLoadCancelled) {
    // A cancel that arrives while init runs is seen by init itself here; a cancel before init
    // reaches nothing, since no test is installed yet.
    runner_.cancel();
    load(probeDescriptor("cancel_in_init"));
    expectOnly(tfw::Result::CANCELLED, "");
}

TEST_F(TestRunnerTest, ErrorOfInitPropagatesAfterTheTestIsEnded) {
    // The error leaves load() unchanged, but only after the probe was terminated and the context
    // released, as the three calls show.
    EXPECT_THROW(load(probeDescriptor("throw_in_init")), std::runtime_error);
    EXPECT_EQ(context_.calls(), (std::vector<std::string>{"makeCurrent", "doneCurrent", "doneCurrent"}));
    expectNothingLoaded();
}

TEST_F(TestRunnerTest, RunRaisesThePriorityOnlyWhileTheTestRuns) {
    load(probeDescriptor("succeed"));
    // Stays at -1 if the body never gets past run(), which no real priority check below would
    // accept.
    int priorityAfter = -1;
    onPocoThread([&] {
        runner_.run();
        priorityAfter = Poco::Thread::current()->getPriority();
    });
    tfw::ResultGroup group = runner_.getResult();
    EXPECT_TRUE(hasFlag(group, "priority=" + std::to_string(Poco::Thread::PRIO_HIGHEST)));
    EXPECT_EQ(priorityAfter, Poco::Thread::PRIO_NORMAL);
    EXPECT_EQ(context_.calls(),
              (std::vector<std::string>{"makeCurrent", "doneCurrent", "makeCurrent", "doneCurrent", "doneCurrent"}))
        << "run, then terminate on the same thread, then the runner's release";
}

// run() does not let the probe's error out: it turns it into a failed result and a log line, so
// the line after it still executes and can read the priority.
TEST_F(TestRunnerTest, RunThatThrowsFailsRestoresPriorityAndUnloads) {
    load(probeDescriptor("throw_in_run"));
    int priorityAfter = -1;
    onPocoThread([&] {
        runner_.run();
        priorityAfter = Poco::Thread::current()->getPriority();
    });
    EXPECT_EQ(priorityAfter, Poco::Thread::PRIO_NORMAL);
    // The throw skips the probe's own doneCurrent, hence two makeCurrent in a row: one from run,
    // one from terminate.
    EXPECT_EQ(context_.calls(), (std::vector<std::string>{"makeCurrent", "makeCurrent", "doneCurrent", "doneCurrent"}))
        << "the run left its context current; terminate takes it on the same thread, the runner releases it last";
    expectOnly(tfw::Result::FAILED, "Test has thrown exception.");
    EXPECT_EQ(sink_->lines(), (std::vector<std::string>{"Test has thrown exception: probe exploded"}));
    expectNothingLoaded();
}

// The run itself succeeded, but the error at the end replaces its OK result. The last doneCurrent
// is the runner's, as the probe threw before reaching its own.
TEST_F(TestRunnerTest, TerminateThatThrowsFailsTheTestReleasesTheContextAndUnloads) {
    load(probeDescriptor("throw_in_terminate"));
    onPocoThread([&] { runner_.run(); });
    EXPECT_EQ(context_.calls(),
              (std::vector<std::string>{"makeCurrent", "doneCurrent", "makeCurrent", "doneCurrent"}))
        << "terminate threw with the context current; the runner still released it";
    expectOnly(tfw::Result::FAILED, "Test has thrown exception at its end.");
    EXPECT_EQ(sink_->lines(), (std::vector<std::string>{"Test has thrown exception at its end: probe end exploded"}));
    expectNothingLoaded();

    // The same runner must accept and run another test after such a failure.
    load(probeDescriptor("succeed"));
    onPocoThread([&] { runner_.run(); });
    expectOnly(tfw::Result::OK, "");
}

TEST_F(TestRunnerTest, UnreadableRunResultIsAFailure) {
    load(probeDescriptor("unreadable_result"));
    onPocoThread([&] { runner_.run(); });
    expectOnly(tfw::Result::FAILED, "UNDEFINED_ERROR");
}

TEST_F(TestRunnerTest, RunTwiceAfterOneLoadSaysNoTestIsLoaded) {
    load(probeDescriptor("succeed"));
    onPocoThread([&] { runner_.run(); });
    tfw::ResultGroup before = runner_.getResult();
    // Caught by hand instead of with EXPECT_THROW, because the id, the text and the fatal flag are
    // checked as well.
    try {
        runner_.run();
        FAIL() << "expected BenchmarkException";
    } catch (const BenchmarkException& error) {
        EXPECT_EQ(error.id, "STATUS_CANNOT_CREATE_TEST");
        EXPECT_STREQ(error.what(), "No test is loaded.");
        EXPECT_FALSE(error.isFatal());
    }
    // The refused second run leaves the result of the first one as it was; comparing the JSON text
    // covers the whole group.
    EXPECT_EQ(runner_.getResult().toJSONString(false), before.toJSONString(false));
}

TEST_F(TestRunnerTest, CancelFromAnotherThreadEndsTheRunWithinOneFrame) {
    load(probeDescriptor("run_until_cancelled"));
    PocoThreadRun worker([&] { runner_.run(); });
    // Waiting for three frames makes sure that the cancel meets a test in the middle of its run,
    // not one that has yet to start.
    ASSERT_TRUE(context_.waitForSwaps(3)) << "the run renders frames";
    runner_.cancel();
    ASSERT_TRUE(worker.tryJoin(10000)) << "the run ended after cancel";
    tfw::ResultGroup group = runner_.getResult();
    ASSERT_EQ(group.results.size(), 1u);
    EXPECT_EQ(group.results[0].status, tfw::Result::CANCELLED);
    // One frame is allowed because the cancel can land between the probe's isCancelled() check and
    // its look at cancelSeen_, in which case the frame just begun is counted.
    bool withinOneFrame = hasFlag(group, "frames_after_cancel=0") || hasFlag(group, "frames_after_cancel=1");
    EXPECT_TRUE(withinOneFrame) << group.toJSONString(false);
}

TEST_F(TestRunnerTest, CancelWithNothingLoadedDoesNothing) {
    runner_.cancel();
    load(probeDescriptor("succeed", {}));
    runner_.cancel();
    expectOnly(tfw::Result::FAILED, "STATUS_CANNOT_CREATE_TEST");
}

// The second load terminates the first test on the context that test was given, so the old context
// must live until then. The new context stays untouched, as its test is only loaded.
TEST_F(TestRunnerTest, NextLoadEndsALoadedTestThatNeverRan) {
    RecordingContext first;
    runner_.load(kPluginDir, probeDescriptor("succeed"), &first);
    load(probeDescriptor("succeed"));
    EXPECT_EQ(first.calls(), (std::vector<std::string>{"makeCurrent", "doneCurrent", "doneCurrent"}));
    EXPECT_TRUE(context_.calls().empty());
}

} // namespace

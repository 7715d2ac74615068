/*
 * Checks that log lines reach the sinks that want them, whole and in order. Lines enter through
 * static Logger functions, which use the global logger that the GlobalLogger fixture installs for
 * the length of a test. CaptureSink records what arrives for later comparison, while the last test
 * reads the printf sink's text from standard output.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hexrt/log.h"

namespace {

// Appends without a lock of its own, so the test with many threads also relies on the logger
// calling output() for one message at a time. The vectors are read only after logging has ended.
class CaptureSink : public hexrt::log::Sink {
public:
    void output(const hexrt::log::Message& message) override {
        lines.push_back(message.text());
        fullLines.push_back(message.full());
    }
    std::vector<std::string> lines;
    std::vector<std::string> fullLines;
};

// The destructor takes the logger out again, so lines logged by a later test do not reach the
// sinks of this one.
struct GlobalLogger {
    GlobalLogger() {
        logger = std::make_shared<hexrt::log::Logger>();
        hexrt::log::Logger::setTheGlobal(logger);
    }
    ~GlobalLogger() { hexrt::log::Logger::setTheGlobal(nullptr); }
    std::shared_ptr<hexrt::log::Logger> logger;
};

} // namespace

TEST(Logger, SeverityFilterPerSink) {
    GlobalLogger global;
    auto all = std::make_shared<CaptureSink>();
    auto errors = std::make_shared<CaptureSink>();
    errors->setMinSeverity(hexrt::log::Error);
    global.logger->addSink(all);
    global.logger->addSink(errors);

    hexrt::log::Logger::log(3, "progress %s", 50);
    hexrt::log::Logger::logCore(4, "warning");
    hexrt::log::Logger::log(5, "error: %s: %s", "initialize", "broken");
    // Appears in neither list below: a sink whose minimum was never set still drops severity 2.
    hexrt::log::Logger::log(2, "debug");
    // Without arguments the lone percent sign must come through as it is.
    hexrt::log::Logger::log(3, "literal 100%");

    EXPECT_EQ(all->lines, (std::vector<std::string>{"progress 50", "warning", "error: initialize: broken", "literal 100%"}));
    EXPECT_EQ(errors->lines, (std::vector<std::string>{"error: initialize: broken"}));
    ASSERT_EQ(all->fullLines.size(), 4u);
    EXPECT_NE(all->fullLines[1].find(" W warning"), std::string::npos) << all->fullLines[1];
}

TEST(Logger, ManyThreadsNoTornOrLostLine) {
    GlobalLogger global;
    auto sink = std::make_shared<CaptureSink>();
    global.logger->addSink(sink);

    const int threads = 8;
    const int perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                hexrt::log::Logger::log(3, "thread %s line %s end", t, i);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }

    ASSERT_EQ(sink->lines.size(), static_cast<std::size_t>(threads * perThread));
    std::map<int, int> nextPerThread;
    for (const auto& line : sink->lines) {
        int t = -1, i = -1;
        char end[4] = {};
        // All three fields must be read, so a line cut short or mixed with another fails here. The
        // end buffer holds the three characters that %3s allows and the closing NUL.
        ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << line;
        EXPECT_STREQ(end, "end");
        // A thread's first lookup inserts 0, the number its first line carries. Lines of different
        // threads may interleave freely.
        EXPECT_EQ(i, nextPerThread[t]) << "out of order for thread " << t;
        nextPerThread[t] = i + 1;
    }
}

TEST(Logger, PrintfSinkWritesWholeLines) {
    GlobalLogger global;
    global.logger->addSink(std::make_shared<hexrt::LogSinkPrintf>());
    testing::internal::CaptureStdout();
    hexrt::log::Logger::log(4, "one");
    hexrt::log::Logger::log(5, "two");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" W one\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" E two\n"), std::string::npos) << out;
}

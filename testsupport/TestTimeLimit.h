#pragma once
// A time limit on each test of a test program. CTest runs a suite in one process and can only
// limit the whole of it; a test still running after VANTREL_TEST_TIME_LIMIT seconds prints its
// name and aborts the program, so a hung test ends its entry at once and is named.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel_testing {

class TestTimeLimit : public ::testing::EmptyTestEventListener {
public:
    // Watches the tests from here until destroyed; no limit when VANTREL_TEST_TIME_LIMIT is unset
    // or not a positive number of seconds.
    TestTimeLimit() {
        const char* setting = std::getenv("VANTREL_TEST_TIME_LIMIT");
        const long seconds = setting == nullptr ? 0 : std::strtol(setting, nullptr, 10);
        if (seconds <= 0) {
            return;
        }
        limit_ = std::chrono::seconds(seconds);
        ::testing::UnitTest::GetInstance()->listeners().Append(this);
        watcher_ = std::thread([this] { watch(); });
    }

    ~TestTimeLimit() override {
        if (!watcher_.joinable()) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        watcher_.join();
        ::testing::UnitTest::GetInstance()->listeners().Release(this);
    }

    TestTimeLimit(const TestTimeLimit&) = delete;
    TestTimeLimit& operator=(const TestTimeLimit&) = delete;

    void OnTestStart(const ::testing::TestInfo& test) override {
        {
            const std::lock_guard lock(mutex_);
            running_ = std::string(test.test_suite_name()) + "." + test.name();
            deadline_ = std::chrono::steady_clock::now() + limit_;
        }
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            const std::lock_guard lock(mutex_);
            running_.clear();
        }
        changed_.notify_all();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (running_.empty()) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !running_.empty() &&
                       std::chrono::steady_clock::now() >= deadline_) {
                std::fprintf(stderr, "[  HUNG    ] %s still ran after %lld s: the program is stopped\n",
                             running_.c_str(), static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::chrono::seconds limit_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;
    std::chrono::steady_clock::time_point deadline_;
    bool stopping_ = false;
    std::thread watcher_;
};

} // namespace vantrel_testing

/*
 * Exercises a task queue that is served either by a worker thread between start() and stop(), or
 * by drain() when no worker was started. Tasks write numbers into a shared Journal, and the tests
 * compare the recorded order with the expected one. In the tests with a worker, stop() is the
 * meeting point: results are read after it has returned, when the tasks queued ahead of it have
 * run. What the tasks capture by reference has to stay alive until then.
 */
#include "service/Executor.h"

#include <Poco/Event.h>
#include <Poco/Thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records task labels in run order; safe from any thread.
class Journal {
public:
    void add(int label) {
        std::lock_guard<std::mutex> lock(mutex_);
        labels_.push_back(label);
    }
    // Hands out a copy made under the lock, so the caller can compare it while other threads go on
    // adding.
    std::vector<int> labels() {
        std::lock_guard<std::mutex> lock(mutex_);
        return labels_;
    }

private:
    std::mutex mutex_;
    std::vector<int> labels_;
};

// The queue is brought into a known order: A (1), B (2), the stop task, then C (3). A blocks on
// release, so nothing behind it can run while the rest is lined up.
TEST(Executor, StopRunsWhatIsAheadAndDropsWhatIsBehind) {
    Journal journal;
    auto dropped = std::make_shared<int>(0);
    std::weak_ptr<int> droppedWatch = dropped;
    Poco::Event firstStarted;
    Poco::Event release;
    // Once A runs only B waits: the next task queued behind it is the stop task.
    std::atomic<bool> watching{false};
    Poco::Event stopQueued;
    {
        // The callback receives the queue length. With A running and B waiting, the stop task
        // brings it to 2, which is the moment the test waits for.
        Executor executor([&](std::size_t queued) {
            if (watching.load() && queued == 2) {
                stopQueued.set();
            }
        });
        executor.start();
        executor.post([&] {
            firstStarted.set();
            release.wait();
            journal.add(1);
        });
        executor.post([&] { journal.add(2); });
        firstStarted.wait();
        // Must follow firstStarted: before A is taken off the queue, A and B together can also
        // make a length of 2 and would set stopQueued too early.
        watching.store(true);

        // Stop from another thread while A still runs, and post C once the stop task is queued.
        Poco::Event stopped;
        std::thread stopper([&] {
            executor.stop();
            stopped.set();
        });
        EXPECT_TRUE(stopQueued.tryWait(60000)) << "the stopper queued its stop task";
        // C owns a copy of the pointer. After the reset below it is the last owner, so
        // droppedWatch tells whether C's closure still exists.
        executor.post([&journal, dropped] { journal.add(3); });
        dropped.reset();
        // A timeout of 0 only polls. A is still held by release, so a finished stop() here would
        // mean that it did not wait.
        EXPECT_FALSE(stopped.tryWait(0)) << "stop waits for the running task";
        // Has to come before the join, since stop() cannot return while A is blocked.
        release.set();
        stopper.join();
        EXPECT_EQ(journal.labels(), (std::vector<int>{1, 2}));
        EXPECT_FALSE(droppedWatch.expired()) << "C stays queued after stop";
    }
    EXPECT_TRUE(droppedWatch.expired()) << "C is destroyed unrun with the executor";
    EXPECT_EQ(journal.labels(), (std::vector<int>{1, 2}));
}

TEST(Executor, DrainOnEmptyQueueReturnsAtOnceAndLeavesTheQueueUsable) {
    Executor executor;
    Journal journal;
    executor.drain();
    EXPECT_TRUE(journal.labels().empty());
    executor.post([&] { journal.add(1); });
    executor.drain();
    executor.drain();
    EXPECT_EQ(journal.labels(), (std::vector<int>{1})) << "a task runs once, at the first drain after it";
}

// Task 3 is posted while 1 runs and lands behind 2, which was already queued, hence 1, 2, 3.
TEST(Executor, TaskPostedDuringDrainRunsInTheSameDrainAfterQueuedOnes) {
    Executor executor;
    Journal journal;
    executor.post([&] {
        journal.add(1);
        executor.post([&] { journal.add(3); });
    });
    executor.post([&] { journal.add(2); });
    executor.drain();
    EXPECT_EQ(journal.labels(), (std::vector<int>{1, 2, 3}));
}

// The throwing task has left the queue by the time its error reaches the caller; otherwise the
// second drain would throw again instead of running 1.
TEST(Executor, DrainLeavesTasksBehindAThrowingOneQueued) {
    Executor executor;
    Journal journal;
    executor.post([] { throw std::runtime_error("boom"); });
    executor.post([&] { journal.add(1); });
    EXPECT_THROW(executor.drain(), std::runtime_error);
    EXPECT_TRUE(journal.labels().empty());
    executor.drain();
    EXPECT_EQ(journal.labels(), (std::vector<int>{1}));
}

TEST(Executor, TasksPostedBeforeStartRunFirstAndInOrder) {
    Executor executor;
    Journal journal;
    executor.post([&] { journal.add(1); });
    executor.post([&] { journal.add(2); });
    executor.start();
    executor.post([&] { journal.add(3); });
    executor.stop();
    EXPECT_EQ(journal.labels(), (std::vector<int>{1, 2, 3}));
}

TEST(Executor, TasksRunOnTheWorkerNotOnThePoster) {
    Executor executor;
    // Written by the worker and read after stop() has returned, so it needs no lock.
    // Poco::Thread::current() is null on threads that Poco did not start, so the first check also
    // demands a Poco thread.
    Poco::Thread* worker = nullptr;
    executor.start();
    executor.post([&] { worker = Poco::Thread::current(); });
    executor.stop();
    EXPECT_NE(worker, nullptr);
    EXPECT_NE(worker, Poco::Thread::current());
}

TEST(Executor, StartWhileRunningRaisesTheThreadError) {
    Executor executor;
    executor.start();
    EXPECT_THROW(executor.start(), std::exception);
    Journal journal;
    executor.post([&] { journal.add(1); });
    executor.stop();
    EXPECT_EQ(journal.labels(), (std::vector<int>{1})) << "the first worker keeps running";
}

TEST(Executor, StopIsHarmlessWhenNotRunningAndTheExecutorRestarts) {
    Executor executor;
    executor.stop();  // never started
    Journal journal;
    executor.start();
    executor.post([&] { journal.add(1); });
    executor.stop();
    executor.stop();  // already stopped
    executor.start();
    executor.post([&] { journal.add(2); });
    executor.stop();
    EXPECT_EQ(journal.labels(), (std::vector<int>{1, 2}));
}

TEST(Executor, TwoPostingThreadsLoseDuplicateAndReorderNothing) {
    constexpr int kPerThread = 20000;
    Executor executor;
    std::vector<std::pair<int, int>> seen;  // written by the worker only
    seen.reserve(2 * kPerThread);
    executor.start();

    // Both posters spin on this flag, so that neither finishes its posts before the other thread
    // exists and the two really compete.
    std::atomic<bool> go{false};
    auto poster = [&](int source) {
        while (!go) {
        }
        for (int i = 0; i < kPerThread; ++i) {
            executor.post([&seen, source, i] { seen.emplace_back(source, i); });
        }
    };
    std::thread a(poster, 0);
    std::thread b(poster, 1);
    go = true;
    a.join();
    b.join();
    executor.stop();

    ASSERT_EQ(seen.size(), static_cast<size_t>(2 * kPerThread));
    // Holds the index expected next from each source. The sources may interleave freely, but
    // within one a lost 5 shows up as 6 where 5 was due, and a repeated 5 as 5 where 6 was due.
    int next[2] = {0, 0};
    for (const auto& [source, index] : seen) {
        ASSERT_EQ(index, next[source]) << "thread " << source << " out of order";
        ++next[source];
    }
    EXPECT_EQ(next[0], kPerThread);
    EXPECT_EQ(next[1], kPerThread);
}

} // namespace

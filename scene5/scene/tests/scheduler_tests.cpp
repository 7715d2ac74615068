/*
 * Drives the single-threaded scheduler through its AddTask, Finalize and Execute sequence and
 * checks what ran, in which order and what was logged. Tasks made by the fixture's helper append a
 * label to a shared run log, which the tests compare with the expected order. Log lines are
 * counted through a recording OS that the fixture installs for each test.
 */
#include "scene5/scheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qxc/os.h"
#include "qxc/testing/recording_os.h"

namespace {

class SchedulerTest : public ::testing::Test
{
protected:
    // The pointer is for queries only; TearDown releases the object through the global g_os.
    void SetUp() override { os = QXC::Testing::RecordingOS::Install(); }
    void TearDown() override { QXC::OS::Release(&QXC::g_os); }

    // A plain task that appends its label to the run log.
    VTRL::RenderTask* Task(uint32_t order, uint32_t sub_order, const std::string& label)
    {
        auto* task = new VTRL::RenderTask;
        task->m_order = order;
        task->m_sub_order = sub_order;
        // The label is captured by value because the task runs after this call has returned.
        task->m_run = [this, label] { runs.push_back(label); };
        return task;
    }

    QXC::Testing::RecordingOS* os = nullptr;
    std::vector<std::string> runs;
};

TEST_F(SchedulerTest, RunsTasksInStableKeyOrder)
{
    struct Key { uint32_t order; uint32_t sub_order; const char* label; };
    struct Case {
        const char* name;
        std::vector<Key> added;
        std::vector<std::string> expected;
    };
    // In the first case c (1, 1) leads, b and d share (1, 5) and stay as added, and a (2, 0) comes
    // last. In the second, 2147483648 would be negative as a signed 32-bit number and would
    // wrongly sort first.
    const Case cases[] = {
        {"order then sub-order, equal keys keep insertion order",
         {{2, 0, "a"}, {1, 5, "b"}, {1, 1, "c"}, {1, 5, "d"}},
         {"c", "b", "d", "a"}},
        {"keys compare unsigned", {{2147483648u, 0, "high"}, {2147483647u, 0, "low"}}, {"low", "high"}},
        {"sub-order compares unsigned", {{0, 0x80000000u, "high"}, {0, 1, "low"}}, {"low", "high"}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runs.clear();
        VTRL::SingleThreadedScheduler scheduler;
        for (const Key& key : c.added)
            scheduler.AddTask(Task(key.order, key.sub_order, key.label));
        scheduler.Finalize();
        scheduler.Execute();
        scheduler.Wait();
        EXPECT_EQ(runs, c.expected);
    }
    // Finalizing once before executing must log nothing, the empty list included.
    EXPECT_TRUE(os->Lines().empty());
}

TEST_F(SchedulerTest, LongListsSortStably)
{
    // Past the insertion-sort length: 100 tasks over three orders.
    VTRL::SingleThreadedScheduler scheduler;
    std::vector<std::string> expected[3];
    for (int i = 0; i < 100; ++i) {
        // As 7 leaves remainder 1 when divided by 3, this equals i % 3: orders 0, 1, 2, 0 and so
        // on, with 34, 33 and 33 tasks. Neighbours in insertion order never share a key, so the
        // sort has to move tasks while keeping equal ones in sequence.
        const uint32_t order = static_cast<uint32_t>((i * 7) % 3);
        scheduler.AddTask(Task(order, 0, std::to_string(i)));
        expected[order].push_back(std::to_string(i));
    }
    scheduler.Finalize();
    scheduler.Execute();
    std::vector<std::string> all;
    for (const auto& part : expected)
        all.insert(all.end(), part.begin(), part.end());
    EXPECT_EQ(runs, all);
}

TEST_F(SchedulerTest, UnfinalizedListLogsAndRunsInInsertionOrder)
{
    VTRL::SingleThreadedScheduler scheduler;
    scheduler.AddTask(Task(2, 0, "a"));
    scheduler.AddTask(Task(1, 0, "b"));
    // Executing before Finalize logs the message but still runs the tasks, unsorted: order 2 comes
    // before order 1.
    scheduler.Execute();
    EXPECT_EQ(runs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(os->CountOf("Render task list is not finalized!"), 1);

    scheduler.Finalize();
    scheduler.Finalize();
    // Only the second Finalize call logs; the list stays finalized.
    EXPECT_EQ(os->CountOf("Render task list is already finalized!"), 1);
    EXPECT_TRUE(scheduler.m_finalized);
}

TEST_F(SchedulerTest, DoneFlagAndResultFollowTheKind)
{
    VTRL::SingleThreadedScheduler scheduler;
    // The task pointers are read after Execute, and the list is run twice, so the scheduler has to
    // keep its tasks alive between runs.
    auto* plain = Task(0, 0, "plain");
    int32_t next = 7;
    auto* with_result = new VTRL::RenderTask;
    with_result->m_kind = 1;
    // Captured by reference, so changing next between the runs shows that the function is called
    // again and m_result overwritten.
    with_result->m_run_with_result = [&next] { return next; };
    auto* other_kind = Task(0, 0, "other");
    other_kind->m_kind = 2;
    scheduler.AddTask(plain);
    scheduler.AddTask(with_result);
    scheduler.AddTask(other_kind);
    scheduler.Finalize();

    scheduler.Execute();
    EXPECT_FALSE(plain->m_done);
    EXPECT_TRUE(with_result->m_done);
    EXPECT_TRUE(other_kind->m_done);
    EXPECT_EQ(with_result->m_result, 7);
    next = -3;
    scheduler.Execute();
    EXPECT_EQ(with_result->m_result, -3);
    // The task of kind 1 adds no label, as its function only returns a number.
    EXPECT_EQ(runs, (std::vector<std::string>{"plain", "other", "plain", "other"}));
}

TEST_F(SchedulerTest, EmptyFunctionStopsTheFrame)
{
    VTRL::SingleThreadedScheduler scheduler;
    scheduler.AddTask(Task(0, 0, "first"));
    // A task with neither function set: calling an empty std::function throws
    // std::bad_function_call. Its default key has to sort it after "first" and before "never" for
    // the expected log to hold.
    scheduler.AddTask(new VTRL::RenderTask);
    scheduler.AddTask(Task(1, 0, "never"));
    scheduler.Finalize();
    EXPECT_THROW(scheduler.Execute(), std::bad_function_call);
    EXPECT_EQ(runs, std::vector<std::string>{"first"});
}

}  // namespace

// The render-task list of a scene: tasks are appended, the list is finalized once (sorted into
// execution order) and then executed every frame. The scheduler owns its tasks. Used from the
// test thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace VTRL {

struct RenderTask
{
    virtual ~RenderTask() = default;

    // 0: plain task (runs m_run); 1: task with a result (runs m_run_with_result).
    uint8_t m_kind = 0;
    std::function<void()> m_run;
    std::function<int32_t()> m_run_with_result;
    // Sort keys, compared as unsigned.
    uint32_t m_order = 0;
    uint32_t m_sub_order = 0;
    // Value of the last run of a kind-1 task.
    int32_t m_result = 0;
    // Set after a run of a task whose kind is not 0.
    bool m_done = false;
};

class Scheduler
{
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    // Deletes every task.
    virtual ~Scheduler();

    virtual void Execute() = 0;
    virtual void Wait() = 0;
    // Sorts the tasks stably by (m_order, m_sub_order) ascending and marks the list finalized;
    // a second call logs and sorts again.
    virtual void Finalize();

    // Takes ownership of the task.
    void AddTask(RenderTask* task) { m_tasks.push_back(task); }

    bool m_finalized = false;
    std::vector<RenderTask*> m_tasks;
};

// Runs the tasks one after another on the calling thread. A task with an empty function object
// throws std::bad_function_call out of Execute; later tasks of that frame do not run.
class SingleThreadedScheduler : public Scheduler
{
public:
    void Execute() override;
    void Wait() override {}
};

}  // namespace VTRL

/*
 * Orders a scene's render tasks and runs them in list order. Execute does not sort, so a task
 * added after Finalize runs last until the list is finalized again.
 */
#include "scene5/scheduler.h"

#include <algorithm>

#include "scene5/scene_log.h"

namespace VTRL {

Scheduler::~Scheduler()
{
    for (RenderTask* task : m_tasks)
        delete task;
}

void Scheduler::Finalize()
{
    if (m_finalized)
        SceneLog("Render task list is already finalized!");
    std::stable_sort(m_tasks.begin(), m_tasks.end(), [](const RenderTask* a, const RenderTask* b) {
        if (a->m_order != b->m_order)
            return a->m_order < b->m_order;
        return a->m_sub_order < b->m_sub_order;
    });
    m_finalized = true;
}

void SingleThreadedScheduler::Execute()
{
    // Only logged: the tasks still run, in the order they were added.
    if (!m_finalized)
        SceneLog("Render task list is not finalized!");
    for (RenderTask* task : m_tasks) {
        if (task->m_kind == 1)
            task->m_result = task->m_run_with_result();
        else
            task->m_run();
        // Reached only if the task returned normally; one that throws is not marked done.
        if (task->m_kind != 0)
            task->m_done = true;
    }
}

}  // namespace VTRL

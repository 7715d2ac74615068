// The slots every back end shares.
#include "ngl/ngl_shared_slots.h"

#include <algorithm>

namespace ngl {

namespace {

// Logs an id that names no job; true when there is a job to write.
bool Found(const NGL_job* job, uint32_t id)
{
    if (!job)
        LogNoJob(id);
    return job != nullptr;
}

}  // namespace

void LogNoJob(uint32_t id)
{
    NGL_log_callback("Error: job id %u names no job!", id);
}

// Only logs; the caller has to test the number, valid from 0 to 7, and skip the write itself.
void LogAttachmentPastLast(const NGL_job& job, uint32_t attachment)
{
    NGL_log_callback("Error: colour attachment %u of job (%s) is past the last (7)!", attachment, job.Name().c_str());
}

// A null rectangle keeps its earlier value; one that is given must point to four integers. The
// values are only recorded in the requested state here.
void RequestViewportScissor(NGL_job* job, uint32_t id, const int32_t* viewport, const int32_t* scissor)
{
    if (!Found(job, id))
        return;
    if (viewport)
        std::copy(viewport, viewport + 4, job->m_requested_state.m_viewport);
    if (scissor)
        std::copy(scissor, scissor + 4, job->m_requested_state.m_scissor);
    // Set even when the new values equal the old ones, but not when both pointers are null.
    if (viewport || scissor)
        job->m_requested_changes |= NGL_RECTS_REQUESTED;
}

const char* CurrentString(NGL_property property)
{
    // Without an instance the answers here and in CurrentInteger are null and 0, as from the
    // stubs.
    const NGL_instance* instance = CurrentInstance();
    return instance ? instance->String(property) : nullptr;
}

int32_t CurrentInteger(NGL_property property)
{
    const NGL_instance* instance = CurrentInstance();
    return instance ? instance->Integer(property) : 0;
}

}  // namespace ngl

// What every back end does alike: the current instance as its own class, the state requests
// (BlendState, DepthState, ViewportScissor) over its jobs, the property slots and DestroyContext.
// A back end starts its own functions from SharedFunctions and replaces only what it does
// differently.
#pragma once

#include <cstdint>

#include "ngl/ngl_backend.h"
#include "ngl/ngl_objects.h"

namespace ngl {

// The current instance as the class of the back end whose functions the table holds, or null.
// A back end installs its functions as it builds its instance, so a back end's function that
// finds an instance finds its own.
template <typename Instance>
Instance* Current()
{
    return static_cast<Instance*>(CurrentInstance());
}

// The job the id names in the current instance (whose m_jobs list holds the back end's jobs), or
// null.
template <typename Instance>
NGL_job* CurrentJob(uint32_t id)
{
    Instance* instance = Current<Instance>();
    return instance ? instance->m_jobs.Find(id) : nullptr;
}

// What the state requests log for an id that names no job and a colour attachment past the last.
[[gnu::cold]] void LogNoJob(uint32_t id);
[[gnu::cold]] void LogAttachmentPastLast(const NGL_job& job, uint32_t attachment);

// Writes a blend or depth request into the job's requested state and marks the key requested:
// what RequestBlend and RequestDepth do once their checks found a change, for a back end that
// made those checks itself.
inline void WriteBlend(NGL_job& job, uint32_t attachment, NGL_blend_func func, uint32_t color_mask)
{
    job.m_requested_state.m_blend[attachment] = func;
    job.m_requested_state.m_color_mask[attachment] = static_cast<int32_t>(color_mask);
    job.m_requested_changes |= NGL_KEY_REQUESTED;
}

inline void WriteDepth(NGL_job& job, NGL_depth_func func, int32_t depth_write)
{
    job.m_requested_state.m_depth_func = func;
    job.m_requested_state.m_depth_write = depth_write;
    job.m_requested_changes |= NGL_KEY_REQUESTED;
}

// Slots 7, 8 and 17 on the job the id names (null when it names none): they write the job's
// requested state and mark the part they changed in its m_requested_changes (blend and depth only
// when the value differs), and nothing else; a null viewport or scissor leaves that one unchanged. An id
// that names no job and a colour attachment past the last (7) are ignored, each call logged. The
// first two inline: draws change blend and depth state often.
inline void RequestBlend(NGL_job* job, uint32_t id, uint32_t attachment, NGL_blend_func func, uint32_t color_mask)
{
    constexpr uint32_t kColorAttachmentCount = 8;
    if (!job) {
        LogNoJob(id);
        return;
    }
    if (attachment >= kColorAttachmentCount) {
        LogAttachmentPastLast(*job, attachment);
        return;
    }
    const NGL_pipeline_state& requested = job->m_requested_state;
    if (requested.m_blend[attachment] == func && requested.m_color_mask[attachment] == static_cast<int32_t>(color_mask))
        return;
    WriteBlend(*job, attachment, func, color_mask);
}

inline void RequestDepth(NGL_job* job, uint32_t id, NGL_depth_func func, int32_t depth_write)
{
    if (!job) {
        LogNoJob(id);
        return;
    }
    const NGL_pipeline_state& requested = job->m_requested_state;
    if (requested.m_depth_func == func && requested.m_depth_write == depth_write)
        return;
    WriteDepth(*job, func, depth_write);
}

void RequestViewportScissor(NGL_job* job, uint32_t id, const int32_t* viewport, const int32_t* scissor);

// Slots 18 and 19: the current instance's property; null and 0 without an instance or outside
// codes 0 to 30.
const char* CurrentString(NGL_property property);
int32_t CurrentInteger(NGL_property property);

// Slots 7, 8 and 17 over the jobs of the back end's instance class, 18 and 19 over its properties
// and 28 (DestroyContext, DestroyCurrentInstance); every other member null.
template <typename Instance>
Functions SharedFunctions()
{
    Functions shared;
    shared.BlendState = [](uint32_t id, uint32_t attachment, NGL_blend_func func, uint32_t color_mask) {
        RequestBlend(CurrentJob<Instance>(id), id, attachment, func, color_mask);
    };
    shared.DepthState = [](uint32_t id, NGL_depth_func func, int32_t depth_write) {
        RequestDepth(CurrentJob<Instance>(id), id, func, depth_write);
    };
    shared.ViewportScissor = [](uint32_t id, const int32_t* viewport, const int32_t* scissor) {
        RequestViewportScissor(CurrentJob<Instance>(id), id, viewport, scissor);
    };
    shared.GetString = &CurrentString;
    shared.GetInteger = &CurrentInteger;
    shared.DestroyContext = &DestroyCurrentInstance;
    return shared;
}

}  // namespace ngl

// Pipeline statistics of the Vulkan back end: an occlusion query and six pipeline statistics per
// counted draw, the compute invocations per counted dispatch, written into the caller's
// NGL_statistics record (table slots 30 to 32); GetStatistic adds the bytes the instance holds.
#pragma once

#include <cstdint>

#include "ngl/ngl_statistics.h"

namespace VULKAN {

struct VK_instance;
struct VK_job;

// Attaches the record (which must outlive GetStatistic), sizes its job and subpass lists and
// creates each job's query pools on its first statistics.
void BeginStatistic(NGL_statistics& record);
// Later draws record no queries; the attached record stays for GetStatistic.
void EndStatistic();
// Waits for and reads the queries of every used job, then detaches the record. Without an
// attached record it does nothing.
void GetStatistic();

// Around one draw of the job: false (nothing begun) when statistics are off, the job has no entry
// or its pools are used up, which logs once per BeginStatistic.
bool BeginDrawQueries(VK_instance& instance, VK_job& job, uint32_t job_id);
void EndDrawQueries(VK_job& job);
// The same around one dispatch of a compute job, which counts it in the job's entry.
bool BeginDispatchQuery(VK_instance& instance, VK_job& job, uint32_t job_id);
void EndDispatchQuery(VK_job& job);

}  // namespace VULKAN

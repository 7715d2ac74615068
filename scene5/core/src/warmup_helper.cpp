/*
 * Chooses compute workgroup sizes, either from parsed overrides or by timing candidate sizes on
 * the device. The overrides map links the two ways: ParseOverrides fills it, and a search both
 * reads it and stores its result there, so a second search for the same key skips the measuring.
 * For each candidate the search rebuilds the caller's shader, probes it with one dispatch and then
 * times batches. There is a single start time, so timings cannot be nested.
 */
#include "scene5/warmup_helper.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ngl/ngl_table.h"
#include "qxc/os.h"
#include "scene5/scene_log.h"

namespace VTRL {

namespace {

uint32_t Limit(NGL_property property)
{
    return static_cast<uint32_t>(::GetInteger(property));
}

// Without a platform object the clock stands at 0, every average is then 0, and the first
// candidate that passes wins.
uint64_t ClockMs()
{
    const double now = QXC::g_os ? QXC::g_os->GetTimeMs() : 0.0;
    return now > 0.0 ? static_cast<uint64_t>(now) : 0;
}

// Reads the next whitespace-separated field as an unsigned number; false when it is absent or
// not a number.
bool ReadSize(std::istringstream& fields, uint32_t& value)
{
    std::string field;
    if (!(fields >> field))
        return false;
    size_t used = 0;
    // stoul throws when the field has no leading number or the number is too large for unsigned
    // long.
    try {
        const unsigned long parsed = std::stoul(field, &used);
        // stoul stops quietly at trailing characters, as in "8x", and wraps "-1" to a huge value,
        // so both are refused here; the last test matters where unsigned long has 64 bits.
        if (used != field.size() || field[0] == '-' || parsed > UINT32_MAX)
            return false;
        value = static_cast<uint32_t>(parsed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Dispatch count of the re-measurement of a candidate whose five dispatches averaged `average`.
int RemeasureCount(double average_ms)
{
    // The threshold keeps a zero average out of the division. An average of 2 ms gives 100
    // dispatches; 0.5 ms gives 400, which is clamped to 200.
    const int count = average_ms > 0.01 ? static_cast<int>(200.0 / average_ms) : WarmupHelper::kMaxRemeasureDispatches;
    return std::clamp(count, WarmupHelper::kMinRemeasureDispatches, WarmupHelper::kMaxRemeasureDispatches);
}

}  // namespace

WarmupHelper::WarmupHelper()
    : max_group_size_x(Limit(NGL_MAX_COMPUTE_WORK_GROUP_SIZE_X)),
      max_group_size_y(Limit(NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Y)),
      max_group_size_z(Limit(NGL_MAX_COMPUTE_WORK_GROUP_SIZE_Z)),
      max_group_invocations(Limit(NGL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS)),
      max_shared_memory(Limit(NGL_MAX_COMPUTE_SHARED_MEMORY_SIZE))
{
}

WarmupHelper::~WarmupHelper() = default;

// For example, "blur 8 4, tonemap 16" stores {8, 4, 0} and {16, 0, 0} when both names are new. A
// name that comes up again overwrites its earlier sizes.
void WarmupHelper::ParseOverrides(const std::string& text)
{
    std::istringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        std::istringstream fields(piece);
        std::string name;
        if (!(fields >> name))
            continue;
        WorkgroupOverride& entry = GetOverride(name);
        uint32_t* sizes[] = {&entry.x, &entry.y, &entry.z};
        for (uint32_t* size : sizes) {
            if (!ReadSize(fields, *size)) {
                *size = 0;
                break;
            }
        }
    }
}

WorkgroupOverride& WarmupHelper::GetOverride(const std::string& name)
{
    // Later insertions do not move map entries, so a returned reference stays good while other
    // names are added.
    return overrides[name];
}

bool WarmupHelper::IsValidWorkgroupSize(uint32_t x, uint32_t y, uint32_t z) const
{
    // 64-bit product, so that large sizes cannot wrap below the invocation limit.
    const uint64_t invocations = uint64_t{x} * y * z;
    return x <= max_group_size_x && y <= max_group_size_y && z <= max_group_size_z &&
           invocations <= max_group_invocations;
}

void WarmupHelper::StartTimer()
{
    ::Finish();
    // Read after Finish, so that GPU work submitted earlier is not counted in the measurement.
    start_time_ms = ClockMs();
}

uint64_t WarmupHelper::ElapsedMs()
{
    ::Finish();
    // Finish has waited for the submitted dispatches, so the difference covers their execution and
    // not just their recording.
    const uint64_t now = ClockMs();
    // A clock that has stepped back yields 0 instead of wrapping around.
    return now > start_time_ms ? now - start_time_ms : 0;
}

bool WarmupHelper::SubmitDispatches(const WorkgroupSearch& search, int count)
{
    bool accepted = true;
    ::BeginCommandBuffer(search.command_buffer);
    ::Begin(search.job, search.command_buffer);
    // The dispatch stands before the && so that it still runs after an earlier refusal. The job
    // and command buffer are closed and submitted in either case, which keeps the begin and end
    // calls paired.
    for (int i = 0; i < count; ++i)
        accepted = search.dispatch() && accepted;
    ::End(search.job);
    ::EndCommandBuffer(search.command_buffer);
    ::SubmitCommandBuffer(search.command_buffer);
    return accepted;
}

bool WarmupHelper::Measure(const WorkgroupSearch& search, uint32_t size, double& average_ms)
{
    const int s = static_cast<int>(size);
    // This probe also keeps the cost of the shader's first use out of the timing, because
    // StartTimer waits for it to finish.
    if (!SubmitDispatches(search, 1)) {
        if (search.square)
            SceneLog("Invalid workgroup size: %dx%d\n", s, s);
        else
            SceneLog("Invalid workgroup size: %d\n", s);
        return false;
    }

    StartTimer();
    SubmitDispatches(search, kTimedDispatches);
    uint64_t elapsed = ElapsedMs();
    average_ms = static_cast<double>(elapsed) / kTimedDispatches;
    SceneLog("  result after %d interations: sum: %fms, avg time: %fms", kTimedDispatches, static_cast<double>(elapsed),
             average_ms);

    // The clock counts whole milliseconds, so short sums are coarse. A sum of 3 ms averages 0.6 ms
    // and is measured again with 200 dispatches; the new average replaces the first.
    if (elapsed < kRemeasureBelowMs) {
        const int count = RemeasureCount(average_ms);
        SceneLog("  warmup %d iterations...", count);
        StartTimer();
        SubmitDispatches(search, count);
        elapsed = ElapsedMs();
        average_ms = static_cast<double>(elapsed) / count;
        SceneLog("  result: sum: %fms, avg time: %fms\n", static_cast<double>(elapsed), average_ms);
    }
    return true;
}

uint32_t WarmupHelper::SearchWorkgroupSize(const WorkgroupSearch& search)
{
    // Held by reference across the callbacks, as the result is written through it at the end.
    WorkgroupOverride& stored = GetOverride(search.key);
    if (stored.x != 0) {
        SceneLog("%s%u", search.manual_message.c_str(), stored.x);
        search.rebuild(stored.x);
        return stored.x;
    }

    SceneLog("%s", search.start_message.c_str());
    ::BeginCommandBuffer(search.command_buffer);
    // Prepared once in a command buffer of its own, submitted ahead of all the dispatches.
    search.prepare(search.command_buffer);
    ::EndCommandBuffer(search.command_buffer);
    ::SubmitCommandBuffer(search.command_buffer);

    double best = 2147483647.0;
    // 0 means that no candidate has passed yet.
    uint32_t best_size = 0;
    for (uint32_t size : search.candidates) {
        const bool valid =
            search.square ? IsValidWorkgroupSize(size, size, 1) : IsValidWorkgroupSize(size, 1, 1);
        if (!valid)
            continue;
        search.rebuild(size);
        const int s = static_cast<int>(size);
        if (search.square)
            SceneLog("Workgroup size: %dx%d", s, s);
        else
            SceneLog("Workgroup size: %d", s);
        double average = 0.0;
        // The strict comparison lets the earlier candidate win a tie, so the order of the
        // candidates matters.
        if (Measure(search, size, average) && average < best) {
            best = average;
            best_size = size;
        }
    }

    const int s = static_cast<int>(best_size != 0 ? best_size : search.default_size);
    if (best_size == 0) {
        // No shader accepts size 0: fall back to the size the caller runs without a search.
        best_size = search.default_size;
        if (search.square)
            SceneLog("No workgroup size passed for %s, using the default %dx%d", search.key.c_str(), s, s);
        else
            SceneLog("No workgroup size passed for %s, using the default %d", search.key.c_str(), s);
    } else if (search.square) {
        SceneLog("Best result: %dx%d -> %fms (avg)", s, s, best);
    } else {
        SceneLog("Best result: %d -> %fms (avg)", s, best);
    }
    stored.x = best_size;
    // The shader currently built belongs to the last candidate tried, which need not be the chosen
    // one.
    search.rebuild(best_size);
    SubmitDispatches(search, 1);
    return best_size;
}

}  // namespace VTRL

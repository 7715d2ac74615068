// The scene's warm-up object: the workgroup-size overrides of the "wg_sizes" test setting, the
// device's compute limits, a GPU-synchronised millisecond timer, and the workgroup-size search
// with which the compute warm-ups pick the fastest size by measurement.
// Created once per scene at its base initialisation; used on the thread that owns the graphics
// context, which the timer and the search block with the graphics layer's Finish.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace VTRL {

// x = 0 means no override; a search stores its measured size into x.
struct WorkgroupOverride
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
};

// What one compute warm-up hands the search: its key, candidates, messages, job and callbacks
// (all three callbacks are required).
struct WorkgroupSearch
{
    std::string key;
    // Tried in order.
    std::vector<uint32_t> candidates;
    // false: size s is (s, 1, 1), logged as "%d"; true: (s, s, 1), logged as "%dx%d".
    bool square = false;
    // Stored and built when no candidate passes.
    uint32_t default_size = 0;
    // Logged followed by the size when an override is set, for example
    // "motion blur tilemax workgroup size manually set to ".
    std::string manual_message;
    // Logged as it stands when a measurement starts.
    std::string start_message;
    uint32_t job = 0;
    uint32_t command_buffer = 0;
    // Rebuilds the caller's shader for a size.
    std::function<void(uint32_t size)> rebuild;
    // Records the transitions the dispatch needs and flushes them into the command buffer.
    std::function<void(uint32_t command_buffer)> prepare;
    // Records one dispatch of the pass into the begun job; the graphics layer's Dispatch result.
    std::function<bool()> dispatch;
};

class WarmupHelper
{
public:
    // Timed dispatches per candidate, and the bounds of the re-measurement of a fast one.
    static constexpr int kTimedDispatches = 5;
    static constexpr uint64_t kRemeasureBelowMs = 50;
    static constexpr int kMinRemeasureDispatches = 5;
    static constexpr int kMaxRemeasureDispatches = 200;

    // No overrides; the five compute limits from the graphics layer's GetInteger.
    WarmupHelper();
    virtual ~WarmupHelper();
    WarmupHelper(const WarmupHelper&) = delete;
    WarmupHelper& operator=(const WarmupHelper&) = delete;

    // Reads "name [x [y [z]]]" entries separated by commas. A piece without a name is ignored;
    // a size that is absent or not a number is set to 0 and ends the piece; fields the piece
    // does not reach keep their value; fields after z are ignored.
    void ParseOverrides(const std::string& text);
    // The entry of the name, created as {0, 0, 0} when absent.
    WorkgroupOverride& GetOverride(const std::string& name);
    // Within the per-axis limits and the invocation limit.
    bool IsValidWorkgroupSize(uint32_t x, uint32_t y, uint32_t z) const;

    // Finish, then start_time_ms = the platform clock in whole milliseconds.
    void StartTimer();
    // Finish, then whole milliseconds since StartTimer.
    uint64_t ElapsedMs();

    // With an override for the key: logs the manual message, rebuilds for it and returns it.
    // Otherwise measures every valid candidate (one untimed dispatch, which a refused size
    // fails; five timed; below 50 ms again with clamp(200 / average, 5, 200) dispatches), keeps
    // the first of equal averages, logs "Best result: ...", stores the size into x of the key's
    // override, rebuilds for it and dispatches once. When no candidate passes, the default size
    // is logged, stored, built and dispatched instead. Returns the stored size.
    uint32_t SearchWorkgroupSize(const WorkgroupSearch& search);

    std::map<std::string, WorkgroupOverride> overrides;
    uint64_t start_time_ms = 0;
    uint32_t max_group_size_x = 0;
    uint32_t max_group_size_y = 0;
    uint32_t max_group_size_z = 0;
    uint32_t max_group_invocations = 0;
    // Stored for callers; no check reads it.
    uint32_t max_shared_memory = 0;

private:
    // Average milliseconds per dispatch of one measured size; false when the dispatch refused it.
    bool Measure(const WorkgroupSearch& search, uint32_t size, double& average_ms);
    // One command buffer with the job begun, `count` dispatches and the job ended; false when
    // any dispatch was refused.
    bool SubmitDispatches(const WorkgroupSearch& search, int count);
};

}  // namespace VTRL

#pragma once
// The test clock: run timing, the animation time each frame shows, the frame-rate cap, the
// periodic frame-rate log and the end of the run. Elapsed milliseconds are the timer's wall
// seconds × 1000, truncated. Needs the platform object (QXC::g_os) for sleeping and logging.

#include <cstdint>
#include <vector>

#include "hexrt/timer.h"
#include "testbase/test_component.h"
#include "testfw/frame_rate_window.h"

namespace ORQ {

class TimeComponent : public TestComponent {
public:
    static constexpr const char* kName = "TimeComponent";

    explicit TimeComponent(ComponentOwner* owner) : TestComponent(kName, owner) {}

    // Sets up the cap from fps_limit (on only when the minimum frame time is above 1 ms) and the
    // start time (single_frame when set, else start_animation_time).
    bool Init() override;
    // Starts the timer.
    void BeginRun() override;
    // Hands the animation time to the owner and notes the frame's start.
    void BeginFrame() override;
    // Measures the frame (sleeping up to the cap), advances the animation time and ends the run
    // after play_time or max_rendered_frames.
    void AfterFrame() override;
    // elapsed_time and measured_time of the last result: the run's duration in milliseconds;
    // its graphics result's frametimes: every measured frame's time in milliseconds, in order.
    void FillResult(tfw::ResultGroup& group) override;

    // Frozen once Stop was called.
    int64_t GetElapsedMs() const;
    // Milliseconds of the last frame, including any limiting sleep.
    int64_t GetFrameTime() const { return frameTimeMs_; }
    // The run lands exactly on each stop instead of stepping over it (real-time runs only).
    void AddTimeStop(int64_t timeMs);
    void Stop() { timer_.stop(); }

private:
    hexrt::cpu_timer timer_;
    int64_t frameStartMs_ = 0;
    int64_t frameTimeMs_ = 0;
    int64_t animationTimeMs_ = 0;
    int64_t loopStartMs_ = 0;
    int64_t minFrameTimeMs_ = 0;
    bool limitOn_ = false;
    tfw::FrameRateWindow fpsWindow_;  // the "FPS: %.2f" lines of fps_log_window
    std::vector<int64_t> timeStopsMs_;  // descending
    std::vector<int32_t> frameTimesMs_;  // one per AfterFrame
};

} // namespace ORQ

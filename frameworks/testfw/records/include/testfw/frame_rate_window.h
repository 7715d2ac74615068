#pragma once
// The periodic frame-rate line of a run ("fps_log_window"): frames and their times accumulate
// until the time reaches the window, which then gives its frame rate and starts again.

#include <cstdint>
#include <optional>

namespace tfw {

class FrameRateWindow {
public:
    // A window of 0 ms or less never closes.
    explicit FrameRateWindow(int32_t windowMs = 0) : windowMs_(windowMs) {}

    // Adds one frame's time. When the window closes, its frames per second: 1000 / ms × frames,
    // computed in float.
    std::optional<float> AddFrame(int64_t frameTimeMs);

private:
    int32_t windowMs_;
    int64_t ms_ = 0;
    int64_t frames_ = 0;
};

} // namespace tfw

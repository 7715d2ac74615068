/*
 * Adds up frame times until they reach windowMs_, then returns that window's frames per second and
 * starts again from zero.
 */
#include "testfw/frame_rate_window.h"

namespace tfw {

std::optional<float> FrameRateWindow::AddFrame(int64_t frameTimeMs) {
    if (windowMs_ <= 0) {
        return std::nullopt;
    }
    ++frames_;
    ms_ += frameTimeMs;
    if (ms_ < windowMs_) {
        return std::nullopt;
    }
    // With windowMs_ at 500 and 16 ms frames, the 32nd frame closes the window at 512 ms, giving
    // 62.5.
    const float rate = 1000.0f / static_cast<float>(ms_) * static_cast<float>(frames_);
    ms_ = 0;
    frames_ = 0;
    return rate;
}

} // namespace tfw

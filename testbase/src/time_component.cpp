/*
 * Keeps two clocks for a run: the wall time since BeginRun and the animation time that the scene
 * is drawn at. Init sets the start time and the frame cap, then each frame is bracketed by
 * BeginFrame and AfterFrame. AfterFrame measures the frame, sleeps if it was too short, advances
 * the animation time and ends or loops the run. The recorded frame times reach the result through
 * FillResult.
 */
#include "testbase/time_component.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "testbase/test_settings.h"
#include "qxc/os.h"
#include "testfw/result.h"

namespace ORQ {

bool TimeComponent::Init() {
    const TestSettings& settings = GetOwner()->GetSettings();
    if (settings.fps_limit > 0.0f) {
        // Truncated to whole milliseconds: caps above 500 frames per second give 1 ms, no cap.
        const float minimum = 1000.0f / settings.fps_limit;
        // A cap of 60 gives 16.67, stored as 16 ms. A tiny cap can exceed the int32_t range, where
        // the cast would be undefined, so it saturates instead.
        minFrameTimeMs_ = minimum < 2147483648.0f ? static_cast<int32_t>(minimum) : std::numeric_limits<int32_t>::max();
        limitOn_ = minFrameTimeMs_ > 1;
    } else {
        minFrameTimeMs_ = 1;
        limitOn_ = false;
    }
    fpsWindow_ = tfw::FrameRateWindow(settings.fps_log_window);
    const int64_t start = settings.HasSingleFrame() ? settings.single_frame : settings.start_animation_time;
    animationTimeMs_ = start;
    loopStartMs_ = start;
    return true;
}

void TimeComponent::BeginRun() {
    timer_.start();
}

// Hands the time computed by the previous AfterFrame, or by Init for the first frame, to the owner
// before drawing.
void TimeComponent::BeginFrame() {
    GetOwner()->SetAnimationTime(static_cast<int32_t>(animationTimeMs_));
    frameStartMs_ = GetElapsedMs();
}

void TimeComponent::AfterFrame() {
    const TestSettings& settings = GetOwner()->GetSettings();
    frameTimeMs_ = GetElapsedMs() - frameStartMs_;
    if (limitOn_ && frameTimeMs_ < minFrameTimeMs_) {
        if (QXC::g_os) {
            QXC::g_os->Sleep(static_cast<int>(minFrameTimeMs_ - frameTimeMs_));
        }
        // Measured again because a sleep can overrun: with a 33 ms minimum, a 10 ms frame asks for
        // 23 ms more but may get longer.
        frameTimeMs_ = GetElapsedMs() - frameStartMs_;
    }
    frameTimesMs_.push_back(static_cast<int32_t>(std::min<int64_t>(frameTimeMs_, std::numeric_limits<int32_t>::max())));

    const int64_t previous = GetOwner()->GetAnimationTime();
    int64_t next;
    // A fixed step wins over a single frame, and both ignore the real duration. A step of 40 gives
    // 0, 40, 80 on fast and slow machines alike.
    if (settings.HasFrameStepTime()) {
        next = previous + settings.frame_step_time;
    } else if (settings.HasSingleFrame()) {
        next = settings.single_frame;
    } else {
        next = previous + frameTimeMs_;
    }
    if (!settings.HasFrameStepTime()) {
        const auto stop = std::find_if(timeStopsMs_.begin(), timeStopsMs_.end(),
                                       [&](int64_t s) { return previous < s && s < next; });
        if (stop != timeStopsMs_.end()) {
            next = *stop;
        }
    }
    animationTimeMs_ = next;

    if (settings.max_rendered_frames >= 0 &&
        GetOwner()->GetFrameCount() >= static_cast<uint32_t>(settings.max_rendered_frames)) {
        GetOwner()->SetFinished();
    }
    // A time equal to play_time is still drawn; only going past it ends the run or, when endless,
    // returns to the start time.
    if (animationTimeMs_ > settings.play_time) {
        if (settings.endless) {
            animationTimeMs_ = loopStartMs_;
        } else {
            GetOwner()->SetFinished();
        }
    }

    // AddFrame runs before the platform check, so the window keeps counting even with no platform
    // to log to.
    if (const std::optional<float> rate = fpsWindow_.AddFrame(frameTimeMs_); rate && QXC::g_os) {
        QXC::g_os->Log("FPS: %.2f", static_cast<double>(*rate));
    }
}

void TimeComponent::FillResult(tfw::ResultGroup& group) {
    // Calling back() on an empty vector is undefined.
    if (group.results.empty()) {
        return;
    }
    tfw::Result& result = group.results.back();
    result.elapsed_time = static_cast<int32_t>(GetElapsedMs());
    result.measured_time = result.elapsed_time;
    result.gfx_result.frametimes = frameTimesMs_;
}

int64_t TimeComponent::GetElapsedMs() const {
    // A difference of two clock readings that stands for whole milliseconds often comes out a
    // hair below them in binary; a nanosecond of slack keeps it from truncating one lower.
    constexpr double kSlackMs = 1e-6;
    return static_cast<int64_t>(timer_.elapsed().wall * 1000.0 + kSlackMs);
}

void TimeComponent::AddTimeStop(int64_t timeMs) {
    // Keeps the list in descending order: adding 100, 300 and 200 gives 300, 200, 100. Equal stops
    // are all kept.
    const auto smaller = std::find_if(timeStopsMs_.begin(), timeStopsMs_.end(), [&](int64_t s) { return s < timeMs; });
    timeStopsMs_.insert(smaller, timeMs);
}

} // namespace ORQ

/*
 * Saves a screenshot of every frame that the settings list, either by frame number or by animation
 * time. Init collects the listed values, and EndFrame looks up the current frame's key among them
 * and asks the owner to save.
 */
#include "testbase/screenshot_component.h"

#include <cstdio>

#include "testbase/test_settings.h"
#include "testbase/time_component.h"

namespace ORQ {

bool ScreenshotComponent::Init() {
    TimeComponent* clock = FindComponent<TimeComponent>(TimeComponent::kName);
    if (!clock) {
        return false;
    }
    const TestSettings& settings = GetOwner()->GetSettings();
    for (const int32_t value : settings.screenshot_frame_list) {
        shots_.insert(static_cast<uint32_t>(value));
        // Without a fixed step the values are animation times, and the lookup in EndFrame is
        // exact. The stop makes a frame land on 5000, where frames at 4990 and 5006 would miss it.
        if (!settings.HasFrameStepTime()) {
            clock->AddTimeStop(value);
        }
    }
    return true;
}

void ScreenshotComponent::EndFrame() {
    if (shots_.empty()) {
        return;
    }
    const TestSettings& settings = GetOwner()->GetSettings();
    const uint32_t frame = GetOwner()->GetFrameCount();
    const int32_t animationTimeMs = GetOwner()->GetAnimationTime();
    const bool countsFrames = settings.HasFrameStepTime() || settings.HasSingleFrame();
    const uint32_t key = countsFrames ? frame : static_cast<uint32_t>(animationTimeMs);
    if (shots_.count(key) != 0) {
        GetOwner()->SaveScreenshot(ScreenshotName(settings.test_id, animationTimeMs).c_str());
    }
}

std::string ScreenshotComponent::ScreenshotName(const std::string& testId, int32_t animationTimeMs) {
    char digits[16];
    // Pads to six digits: 5000 ms becomes "005000", which keeps the files of one test in time
    // order by name.
    std::snprintf(digits, sizeof(digits), "%06d", animationTimeMs);
    return "scr_" + testId + "_" + digits;
}

} // namespace ORQ

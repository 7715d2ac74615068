#include "orq/vsync_component.h"

#include "orq/time_component.h"
#include "tfw/result.h"

namespace ORQ {

bool VSyncComponent::Init() {
    clock_ = FindComponent<TimeComponent>(TimeComponent::kName);
    return clock_ != nullptr;
}

void VSyncComponent::AfterFrame() {
    const int64_t frameTimeMs = clock_->GetFrameTime();
    if (frameTimeMs == 16 || frameTimeMs == 17) {
        ++vsyncFrames_;
    }
    windowMs_ += static_cast<uint32_t>(frameTimeMs);
    ++windowFrames_;
    if (windowMs_ > 1000) {
        if (static_cast<float>(vsyncFrames_) / static_cast<float>(windowFrames_) > 0.5f) {
            ++vsyncSeconds_;
        }
        windowMs_ = 0;
        windowFrames_ = 0;
        vsyncFrames_ = 0;
    }
}

void VSyncComponent::FillResult(tfw::ResultGroup& group) {
    // Only a run that was really held to the refresh rate is marked.
    if (vsyncSeconds_ == 0) {
        return;
    }
    group.flags.push_back(kLimitedFlag);
    if (!group.results.empty()) {
        group.results.back().gfx_result.is_vsync_limited = true;
    }
}

} // namespace ORQ

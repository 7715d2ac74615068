#include "testbase/vsync_component.h"

#include "testbase/time_component.h"
#include "testfw/result.h"

namespace ORQ {

bool VSyncComponent::Init() {
    clock_ = FindComponent<TimeComponent>(TimeComponent::kName);
    return clock_ != nullptr;
}

void VSyncComponent::AfterFrame() {
    vsyncSeconds_.AddFrame(clock_->GetFrameTime());
}

void VSyncComponent::FillResult(tfw::ResultGroup& group) {
    const bool heldToRefreshRate = vsyncSeconds_.Seconds() > 0;
    group.flags.push_back(heldToRefreshRate ? kMaxedFlag : kLimitedFlag);
    // The flag is given to every run; only a run that was really held to the refresh rate is
    // marked as limited by it.
    if (heldToRefreshRate && !group.results.empty()) {
        group.results.back().gfx_result.is_vsync_limited = true;
    }
}

} // namespace ORQ

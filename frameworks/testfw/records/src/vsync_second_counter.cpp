/*
 * Counts the windows longer than 1000 ms in which more than half the frames took 16 or 17 ms.
 */
#include "testfw/vsync_second_counter.h"

namespace tfw {

void VsyncSecondCounter::AddFrame(int64_t frameTimeMs) {
    if (frameTimeMs == 16 || frameTimeMs == 17) {
        ++vsyncFrames_;
    }
    windowMs_ += frameTimeMs;
    ++windowFrames_;
    if (windowMs_ > 1000) {
        // The frame count was raised just above, so it is at least 1 here.
        if (static_cast<float>(vsyncFrames_) / static_cast<float>(windowFrames_) > 0.5f) {
            ++seconds_;
        }
        windowMs_ = 0;
        windowFrames_ = 0;
        vsyncFrames_ = 0;
    }
}

} // namespace tfw

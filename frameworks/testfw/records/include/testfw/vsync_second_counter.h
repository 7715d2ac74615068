#pragma once
// Counts the seconds of a run held to a 60 Hz display's refresh. Frame times are whole
// milliseconds, and 16 or 17 ms is the signature of a 60 Hz vsync: a window of more than 1000 ms
// of frame time in which more than half of the frames took 16 or 17 ms is one vsync second.

#include <cstdint>

namespace tfw {

class VsyncSecondCounter {
public:
    // Adds one frame's time; the frame that takes the window past 1000 ms closes it.
    void AddFrame(int64_t frameTimeMs);
    int32_t Seconds() const { return seconds_; }

private:
    int64_t windowMs_ = 0;
    int32_t windowFrames_ = 0;
    int32_t vsyncFrames_ = 0;
    int32_t seconds_ = 0;
};

} // namespace tfw

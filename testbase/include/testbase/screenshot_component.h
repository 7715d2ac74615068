#pragma once
// Saves the frames listed in screenshot_frames and makes the clock land exactly on those
// animation times. A listed value is a frame number when the run has a fixed step or a single
// frame, else an animation time in milliseconds.

#include <cstdint>
#include <set>
#include <string>

#include "testbase/test_component.h"

namespace ORQ {

class ScreenshotComponent : public TestComponent {
public:
    static constexpr const char* kName = "ScreenshotComponent";

    explicit ScreenshotComponent(ComponentOwner* owner) : TestComponent(kName, owner) {}

    // False without the owner's "TimeComponent"; in real-time runs adds every listed value as a
    // time stop of the clock.
    bool Init() override;
    // Asks the owner to save a listed frame as "scr_<test id>_<animation time>".
    void EndFrame() override;

    // "scr_<test id>_" followed by the animation time right-aligned in 6 digits padded with '0'.
    static std::string ScreenshotName(const std::string& testId, int32_t animationTimeMs);

private:
    std::set<uint32_t> shots_;
};

} // namespace ORQ

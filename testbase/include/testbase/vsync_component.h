#pragma once
// Detects runs held to the display's refresh rate: in each window of just over a second, more
// than half of the frames taking 16 or 17 ms count that window as a vsync second.

#include "testbase/test_component.h"
#include "testfw/vsync_second_counter.h"

namespace ORQ {

class TimeComponent;

class VSyncComponent : public TestComponent {
public:
    static constexpr const char* kName = "VSyncComponent";
    static constexpr const char* kMaxedFlag = "VSYNC_MAXED";
    static constexpr const char* kLimitedFlag = "VSYNC_LIMITED";

    explicit VSyncComponent(ComponentOwner* owner) : TestComponent(kName, owner) {}

    // False without the owner's "TimeComponent".
    bool Init() override;
    void AfterFrame() override;
    // One flag for the group: "VSYNC_MAXED" with at least one vsync second, else "VSYNC_LIMITED".
    // With at least one vsync second also is_vsync_limited of the last result.
    void FillResult(tfw::ResultGroup& group) override;

private:
    TimeComponent* clock_ = nullptr;  // not owned
    tfw::VsyncSecondCounter vsyncSeconds_;
};

} // namespace ORQ

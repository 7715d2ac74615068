#pragma once
// The scene renders straight into the window's back buffer; every frame is swapped.

#include "testbase/screen_manager.h"

namespace ORQ {

class OnScreenManagerComponent : public ScreenManagerComponent {
public:
    OnScreenManagerComponent(ComponentOwner* owner, int32_t windowWidth, int32_t windowHeight);

    uint32_t GetRenderTarget() override { return 0; }
    void GetSize(int32_t& width, int32_t& height) override;
    void FinishFrames() override { swapRequested_ = false; }
    void Present() override {}
    // Waits until the graphics layer is idle, whatever gl is.
    void Finish(bool gl) override;
};

} // namespace ORQ

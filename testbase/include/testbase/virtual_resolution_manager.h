#pragma once
// The scene renders at the test's own size (test_width × test_height) into two alternating
// off-screen colour textures; every frame the current one is drawn stretched over the window.

#include "testbase/screen_manager.h"

namespace ORQ {

struct TestSettings;

class VirtualResolutionManagerComponent : public ScreenManagerComponent {
public:
    VirtualResolutionManagerComponent(ComponentOwner* owner, const TestSettings& settings, int32_t windowWidth,
                                      int32_t windowHeight);

    // The two "screen_manager_backbuffer" textures (registered with the tracker), the
    // "screen_manager_onscreen_job" on the back buffer and the full-window quad.
    bool Init() override;
    // The two textures alternate; the first frame renders into the first.
    void BeginFrame() override;
    uint32_t GetRenderTarget() override { return currentTarget_; }
    void GetSize(int32_t& width, int32_t& height) override;
    void FinishFrames() override { swapRequested_ = false; }
    // Draws the current texture over the whole window.
    void Present() override;
    void Finish(bool gl) override;
    // One present recorded and submitted, so the blit renderer exists before the measured run.
    void WarmUp() override;

    // Blit orientation code (0 normal, 1 flipped, 2 rotated, 3 flipped and rotated) for the
    // back end's origin and the window's aspect; stored.
    virtual int32_t GetBlitOrientation();

    int32_t GetOrientation() const { return orientation_; }
    bool IsPortrait() const { return portrait_; }

protected:
    // Draws the texture with the quad in `job`, already begun. The id is handed to the graphics
    // layer by address, so it must be a member that outlives the frame.
    void DrawQuad(uint32_t job, uint32_t shaderCode, const uint32_t* texture);

    int32_t virtualWidth_;
    int32_t virtualHeight_;
    uint32_t currentTarget_ = 1;
    uint32_t quadVertexBuffer_ = 0;
    uint32_t quadIndexBuffer_ = 0;
    uint32_t onscreenJob_ = 0;
    bool portrait_;
    int32_t orientation_ = 0;
    bool readBackWanted_;
};

} // namespace ORQ

#pragma once
// Off-screen runs (screen mode 1): each frame renders at the test's size into the alternating
// textures of the virtual-resolution manager and is drawn scaled into one 48 × 27 tile of a
// 480 × 270 mosaic. The mosaic reaches the window, and the frame is swapped, only when all 100
// tiles are filled, after max_offscreen_tile frames or after 5000 ms of the clock, and at the
// run's first frame: the window the host shows for the run holds no picture before.

#include "testbase/virtual_resolution_manager.h"

namespace ORQ {

class TimeComponent;

class OffScreenManagerComponent : public VirtualResolutionManagerComponent {
public:
    static constexpr int32_t kMosaicWidth = 480;
    static constexpr int32_t kMosaicHeight = 270;
    static constexpr int32_t kTileWidth = 48;
    static constexpr int32_t kTileHeight = 27;
    static constexpr uint32_t kTileCount = 100;
    static constexpr int64_t kShowingIntervalMs = 5000;

    OffScreenManagerComponent(ComponentOwner* owner, const TestSettings& settings, int32_t windowWidth,
                              int32_t windowHeight);

    // False, with a log line, when the owner has no "TimeComponent".
    bool Init() override;
    void BeginRun() override;
    void BeginFrame() override;
    void Present() override;
    void FinishFrames() override;
    void Finish(bool gl) override;
    // Sets the on-screen and the mosaic orientation; returns the on-screen one.
    int32_t GetBlitOrientation() override;

    int32_t GetMosaicOrientation() const { return mosaicOrientation_; }
    uint32_t GetTile() const { return tile_; }
    // x, y, width, height in the window.
    const int32_t* GetMosaicRectangle() const { return mosaicRectangle_; }

private:
    // Records the mosaic's drawing to the window into the command buffer.
    void DrawMosaic();

    int32_t tileLimit_;
    uint32_t framesSinceShowing_ = 0;
    uint32_t tile_ = kTileCount - 1;
    uint32_t mosaicTexture_ = 0;
    uint32_t mosaicJob_ = 0;
    uint32_t finishTexture_ = 0;
    uint32_t forceFinishJob_ = 0;
    int32_t mosaicOrientation_ = 0;
    int32_t mosaicRectangle_[4] = {0, 0, 0, 0};
    int64_t lastShowingMs_ = 0;
    bool firstFrameOfRun_ = false;  // from BeginRun to the run's first Present
    TimeComponent* clock_ = nullptr;  // not owned
    int32_t origin_ = 0;
};

} // namespace ORQ

#pragma once
// Off-screen rendering of a test: the test renders at its own size into one of two alternating
// targets; each finished frame becomes a 48 x 27 tile of a 480 x 270 mosaic, and the host window
// shows either that mosaic (off-screen mode) or the whole frame fitted into it (hybrid mode and
// virtual resolution). Two event queries keep the CPU at most one frame ahead of the GPU.
// Needs the device globals (host context, state stack) and the compiled "offscreenmanager"
// shaders. A context retire (ORQ::SetGraphicsContext, ORQ::ReleaseDeviceState) deletes the cached
// shaders and the pools: the next Render finds the programs and adds the quad again, and nothing is
// drawn or bound while no context is stored. The targets and queries stay; a manager serves one
// device. Test thread only.

#include <d3d11.h>

#include <array>
#include <cstdint>
#include <memory>

#include "dx11tests/d3d_state_stack.h"
#include "dx11tests/fbo.h"
#include "dx11tests/test_descriptor.h"

struct Shader;

class OffscreenManager {
public:
    static constexpr std::uint32_t kMosaicTiles = 100;
    static constexpr int kTileWidth = 48;
    static constexpr int kTileHeight = 27;
    static constexpr int kThumbnailWidth = 480;
    static constexpr int kThumbnailHeight = 270;
    // Results of Init besides 0.
    static constexpr std::int32_t kProgramsMissing = 2;
    static constexpr std::int32_t kTargetSizeInvalid = 16;

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // A manager for the test size, without targets; seeds the C library's random generator with
    // the calendar time.
    static OffscreenManager* Create(int testWidth, int testHeight);
    // Reset, then releases the queries and the input layout.
    ~OffscreenManager();
    OffscreenManager(const OffscreenManager&) = delete;
    OffscreenManager& operator=(const OffscreenManager&) = delete;

    // Sets up for a window of windowWidth x windowHeight: the target size is the descriptor's
    // window size (-1: the test size), hybrid unless the screen mode is off-screen, 4 samples
    // when fsaa is set. 0, kTargetSizeInvalid (nothing created) or kProgramsMissing. Throws
    // std::runtime_error "Unexpected error code at: ..." when the input layout or a target cannot
    // be made.
    std::int32_t Init(int windowWidth, int windowHeight, const ORQ::TestDescriptor& descriptor);
    // Makes the current off-screen target current and binds it with the target viewport; the
    // pixel-shader view at slot 0 is unbound first.
    void BindTarget();
    // After the test rendered: waits for the previous frame, draws it as the next tile and
    // presents the mosaic (full, or `presentDue`) or, in hybrid mode, the frame just rendered
    // once the present interval has passed since the last present. Leaves additive blending on,
    // depth test off and culling off. The frame count is not used.
    void Render(std::uint32_t timeMs, int frameCount, int windowWidth, int windowHeight, bool presentDue);
    // Releases the targets and the thumbnail; mosaic counter 0.
    void Reset();

    // Next tile, 0 to 99; 100 when the mosaic is full or a hybrid present happened: the test
    // presents this frame then.
    std::uint32_t GetMosaicCounter() const { return mosaicCounter_; }
    const Rect& GetWindowFit() const { return windowFit_; }
    const Rect& GetThumbnailPlacement() const { return thumbnailPlacement_; }
    int GetSampleCount() const { return sampleCount_; }
    bool IsHybrid() const { return hybrid_ != 0; }
    // The off-screen target the test renders into next (null before Init).
    ORQ::FBO* GetCurrentTarget() const { return targets_[currentIndex_].get(); }
    ORQ::FBO* GetTarget(int index) const { return targets_[index & 1].get(); }
    ORQ::FBO* GetThumbnail() const { return thumbnail_.get(); }
    const Shader* GetNormalProgram() const { return normalProgram_; }
    const Shader* GetRotatedProgram() const { return rotatedProgram_; }

private:
    OffscreenManager(int testWidth, int testHeight);

    void FillMosaicTable();
    bool createOffscrProg();
    // True when the programs and the quad are usable on the stored context, making them again
    // after a retire; false without a context or programs.
    bool ProgramsCurrent();
    bool SyncFrame();
    void DrawMosaicTile();
    void PresentThumbnail(int windowWidth, int windowHeight, bool presentDue);
    void BindQuad();
    void SetViewport(float x, float y, float width, float height);

    D3DStateDesc state_;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    D3D11_VIEWPORT targetViewport_{};
    std::uint32_t mosaicCounter_ = 0;
    std::array<std::array<int, 2>, kMosaicTiles> mosaicTable_{};
    int currentIndex_ = 0;
    Rect thumbnailPlacement_;
    Rect windowFit_;
    int testWidth_;
    int testHeight_;
    std::int32_t hybrid_ = 0;
    std::uint32_t lastPresentMs_ = 0;
    std::uint32_t presentIntervalMs_ = 40;
    std::uint32_t vertexIndex_ = 0;
    std::uint32_t indexIndex_ = 0;
    std::unique_ptr<ORQ::FBO> thumbnail_;
    ID3D11InputLayout* inputLayout_ = nullptr;
    Shader* normalProgram_ = nullptr;
    Shader* rotatedProgram_ = nullptr;
    // ORQ::GetRetireCount when the programs and the quad were made.
    std::uint64_t programsRetireCount_ = 0;
    ORQ::FBO* previousTarget_ = nullptr;
    int sampleCount_ = 1;
    std::array<std::unique_ptr<ORQ::FBO>, 2> targets_;
    std::array<ID3D11Query*, 2> queries_{};
};

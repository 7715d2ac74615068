#pragma once
// Alpha blending: layers of textured, rounded, translucent tiles over the screen. The test first
// adjusts the layers per frame until the frame rate is within 20 to 25 fps, then measures the
// bytes of tile pixels blended per second ("MB/s").

#include <cstdint>
#include <memory>
#include <vector>

#include "dx11tests/layer_calibration.h"
#include "dx11tests/lowlevel_base.h"

namespace QXC {
class Image;
}

// One tile: its size in pixels, its offset in clip space and its texture (owned).
struct UITile {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float x = 0.0f;
    float y = 0.0f;
    std::unique_ptr<UVQ::UVQTexture> texture;
};

class UITest : public LowLevelBase {
public:
    static constexpr std::uint64_t kConstantsSize = 16;
    static constexpr std::size_t kMaxTiles = 2000;
    static constexpr std::uint64_t kMaxTileBytes = 0x4000000;

    explicit UITest(ORQ::GlobalsSetup* setup);
    ~UITest() override;

    bool animate(int timeMs) override;
    float getScore() override { return result_; }
    const char* getUnit() override { return "MB/s"; }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void beginFrame() override;
    void freeResources() override;

    // The RGBA image of tile k for a back buffer of the size (the caller owns it), and the tile's
    // offset for the reciprocal size.
    static QXC::Image* CreateTileImage(int k, int backBufferWidth, int backBufferHeight);
    static void TileOffset(int k, std::uint32_t width, std::uint32_t height, float reciprocalWidth,
                           float reciprocalHeight, float& x, float& y);

    const std::vector<std::unique_ptr<UITile>>& GetTiles() const { return tiles_; }
    const LowLevel::LayerCalibration& GetCalibration() const { return calibration_; }

protected:
    QXC::QXC_Status init() override;
    void render() override;

    Shader* uiShader_ = nullptr;
    QXC::ConstantBuffer* constants_ = nullptr;
    std::vector<std::unique_ptr<UITile>> tiles_;
    LowLevel::LayerCalibration calibration_;
    float result_ = 0.0f;

private:
    void deleteOwnResources();
};

/*
 * Measures blending throughput by drawing translucent tiles in many overlapping layers. init()
 * paints the tile images on the CPU and uploads them once; then for each frame animate() advances
 * the calibration and picks a clear colour for its phase, beginFrame() sets the states and
 * render() draws calibration_.layerCount layers. calibration_ closes the loop: render() adds the
 * bytes of each layer to byteCounter, and a later animate() takes the resulting rate as the score.
 * init() has to succeed before the first frame, because beginFrame() uses its shader and constant
 * buffer.
 */
#include "dx11tests/ui_test.h"

#include <algorithm>
#include <cmath>

#include <qxc/image.h>
#include <qxc/os.h>

#include "dx11tests/shader.h"

namespace {

constexpr const char* kInitSignature = "enum QXC::QXC_Status __cdecl UITest::init(void)";

const std::uint8_t kTileColors[12][3] = {
    {255, 0, 0}, {255, 127, 0}, {255, 255, 0}, {127, 255, 0}, {0, 255, 0},   {0, 255, 127},
    {0, 255, 255}, {0, 127, 255}, {0, 0, 255}, {127, 0, 255}, {255, 0, 255}, {255, 0, 127},
};

// One mark for the whole process, not one per object. The phase 0 step writes it anew, so runs may
// follow each other but must not be interleaved.
LowLevel::CalibrationMark g_mark;

} // namespace

UITest::UITest(ORQ::GlobalsSetup* setup) : LowLevelBase(setup), calibration_{64, 128, 0, 0.0, 20.0, 25.0} {}

UITest::~UITest() { deleteOwnResources(); }

QXC::Image* UITest::CreateTileImage(int k, int backBufferWidth, int backBufferHeight) {
    // Each side lies between a quarter and three quarters of the back buffer, half of it for k =
    // 0; the lower limit of 1 prevents an empty image.
    const auto width = static_cast<std::uint32_t>(std::max(backBufferWidth * (std::sin(2.0 * k) * 0.25 + 0.5), 1.0));
    const auto height = static_cast<std::uint32_t>(std::max(backBufferHeight * (std::sin(3.0 * k) * 0.25 + 0.5), 1.0));
    auto* image = new QXC::Image(width, height, QXC::FORMAT_RGBA8888);
    image->mipCount = 1;
    const std::uint8_t* color = kTileColors[k % 12];
    const std::uint32_t shortSide = std::min(width, height);
    // Short sides below 6 get a radius of 1, which keeps the divisions by r valid; such a tile
    // falls wholly into the white band.
    const float r = shortSide < 6 ? 1.0f : static_cast<float>(shortSide / 3);
    std::uint8_t* pixel = image->data.get();
    for (std::uint32_t i = 0; i < height; ++i) {
        const float dy = static_cast<float>(i < height / 2 ? i : height - 1 - i);
        const float ey = std::max(r - dy, 0.0f);
        for (std::uint32_t j = 0; j < width; ++j, pixel += 4) {
            const float dx = static_cast<float>(j < width / 2 ? j : width - 1 - j);
            const float ex = std::max(r - dx, 0.0f);
            const float d = std::sqrt(ex * ex + ey * ey);
            std::uint8_t rgba[4] = {0, 0, 0, 0};
            if (d < r * 0.75f - 2.0f) {
                std::uint8_t alpha = 0xCF;
                if (j % 16 == 0 || i % 16 == 0) {
                    alpha = 255;
                } else if (j % 8 != 0 && i % 8 != 0) {
                    // Runs from 160 in the middle to less than 232 near the border, since d stays
                    // below 0.75 r, so the value fits a byte.
                    alpha = static_cast<std::uint8_t>(static_cast<int>(d * 96.0f / r + 160.0f));
                }
                rgba[0] = color[0];
                rgba[1] = color[1];
                rgba[2] = color[2];
                rgba[3] = alpha;
            } else if (d <= r * 0.75f + 2.0f) {
                rgba[0] = rgba[1] = rgba[2] = rgba[3] = 255;
            } else if (d < r) {
                rgba[3] = static_cast<std::uint8_t>(static_cast<int>((1.0f - d / r) * 220.0f));
            }
            std::copy(std::begin(rgba), std::end(rgba), pixel);
        }
    }
    return image;
}

void UITest::TileOffset(int k, std::uint32_t width, std::uint32_t height, float reciprocalWidth,
                        float reciprocalHeight, float& x, float& y) {
    // With w as the tile's share of the back buffer, the offset is at most 1 - 1.2 w, so the sway
    // of 0.2 w added in render() keeps the sum within 1 - w.
    x = std::sin(5.0f * k) * (1.0f - width * reciprocalWidth * 1.2f);
    y = std::cos(7.0f * k) * (1.0f - height * reciprocalHeight * 1.2f);
}

QXC::QXC_Status UITest::init() {
    const QXC::QXC_Status status = LowLevelBase::init();
    if (status != QXC::QXC_OK) return status;
    constants_ = LowLevel::CreateConstantBuffer(kConstantsSize, kInitSignature);

    const int width = static_cast<int>(backBufferWidth_);
    const int height = static_cast<int>(backBufferHeight_);
    std::uint64_t totalBytes = 0;
    // The byte limit is tested before a tile is made, so the last tile may cross it.
    for (int k = 0; tiles_.size() < kMaxTiles && totalBytes < kMaxTileBytes; ++k) {
        std::unique_ptr<QXC::Image> image(CreateTileImage(k, width, height));
        auto tile = std::make_unique<UITile>();
        tile->width = image->width;
        tile->height = image->height;
        TileOffset(k, tile->width, tile->height, reciprocalWidth_, reciprocalHeight_, tile->x, tile->y);
        tile->texture = std::make_unique<UVQ::UVQTexture>(image.get(), false);
        UVQ::UVQTexture& texture = *tile->texture;
        texture.wrapS = texture.wrapT = QXC::Texture::kWrapClamp;
        texture.minFilter = texture.magFilter = QXC::Texture::kFilterNearest;
        texture.mipmapMode = QXC::Texture::kMipmapOff;
        texture.commit();
        totalBytes += image->dataSize;
        // The image is freed at the end of this pass, so the texture must not keep pointing to it.
        texture.image = nullptr;
        tiles_.push_back(std::move(tile));
    }

    uiShader_ = Shader::CreateShader("LowLevel_UI.vs", "LowLevel_UI.fs", nullptr);
    if (uiShader_ == nullptr) return QXC::QXC_SHADER_ERROR;
    return QXC::QXC_OK;
}

bool UITest::animate(int timeMs) {
    currentTimeMs_ = timeMs;
    const LowLevel::CalibrationTick tick = LowLevel::AdvanceCalibration(
        calibration_, g_mark, frameCount_, QXC::g_os->GetTimeMs(), timeMs, descriptor_->playTimeMs);
    const float p = std::cos(timeMs * 0.0031415927f) * 0.25f + 0.75f;
    // tick.phase is the phase this step ran in, not the one it moved to. A phase 1 step without a
    // measurement keeps the previous colour.
    if (tick.phase == 0 || (tick.phase == 1 && tick.measuredFps)) {
        clearRed_ = p;
        clearGreen_ = 0.0f;
        clearBlue_ = 0.0f;
    } else if (tick.phase == 2) {
        clearRed_ = p;
        clearGreen_ = static_cast<float>(tick.seconds * 0.5) * p;
        clearBlue_ = 0.0f;
    } else if (tick.phase == 3) {
        clearRed_ = 0.0f;
        clearGreen_ = p;
        clearBlue_ = 0.0f;
        result_ = static_cast<float>(calibration_.rate);
    }
    return tick.keepRunning;
}

void UITest::beginFrame() {
    // The base call forgets the current modes, so they have to be set after it.
    LowLevelBase::beginFrame();
    SetBlendMode(2, 1.0f);
    SetDepthMode(0);
    Shader::Bind(uiShader_);
    constants_->bind(0);
}

void UITest::render() {
    if (tiles_.empty()) return;
    const float time = currentTimeMs_ * 0.0001f;
    for (int i = 0; i < calibration_.layerCount; ++i) {
        const UITile& tile = *tiles_[i % tiles_.size()];
        tile.texture->bind(0);
        // The mask keeps bits 0, 1 and 3, giving eight speeds from 5 to 16; layer 4 turns as fast
        // as layer 0, half a radian per second.
        const float a = ((i & 11) + 5) * time;
        const float w = static_cast<float>(tile.width);
        const float h = static_cast<float>(tile.height);
        if (auto* out = static_cast<float*>(constants_->map())) {
            out[0] = w * reciprocalWidth_;
            out[1] = h * reciprocalHeight_;
            out[2] = std::cos(a) * (0.2f * reciprocalWidth_ * w) + tile.x;
            out[3] = std::sin(a) * (0.2f * reciprocalHeight_ * h) + tile.y;
            constants_->unmap();
        }
        DrawIndexed(quadVertexBuffer_, quadIndexBuffer_, kQuadIndexCount);
        calibration_.byteCounter += w * h * 4.0;
    }
}

void UITest::freeResources() { deleteOwnResources(); }

void UITest::deleteOwnResources() {
    // Reached from both freeResources() and the destructor, so the pointer is cleared to make a
    // second pass harmless.
    delete constants_;
    constants_ = nullptr;
    tiles_.clear();
}

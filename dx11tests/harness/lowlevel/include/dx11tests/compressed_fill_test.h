#pragma once
// Texture fill: layers of the full-screen quad sampling a test card and a light map in the run's
// texture format, each blended by a falling factor. The test first adjusts the layers per frame
// until the frame rate is within 25 to 30 fps, then measures the texels filled per second
// ("MTexels/sec").

#include <cstdint>
#include <string>

#include "dx11tests/layer_calibration.h"
#include "dx11tests/lowlevel_base.h"

class CompressedFillTest : public LowLevelBase {
public:
    static constexpr std::uint64_t kConstantsSize = 16;

    explicit CompressedFillTest(ORQ::GlobalsSetup* setup);
    ~CompressedFillTest() override;

    bool animate(int timeMs) override;
    float getScore() override { return static_cast<float>(result_); }
    const char* getUnit() override { return "MTexels/sec"; }
    bool hidesFrameRate() override { return false; }
    int reservedCount() override { return 0; }
    void beginFrame() override;
    void freeResources() override;

    // "fill/images_ETC1" for "ETC1to565", else "fill/images_" and the texture type.
    static std::string ImageFolder(const std::string& textureType);

    UVQ::UVQTexture* GetCardTexture() const { return textures_[0]; }
    UVQ::UVQTexture* GetLightMapTexture() const { return textures_[1]; }
    const LowLevel::LayerCalibration& GetCalibration() const { return calibration_; }

protected:
    QXC::QXC_Status init() override;
    void render() override;

    Shader* fillShader_ = nullptr;
    QXC::ConstantBuffer* constants_ = nullptr;
    UVQ::UVQTexture* textures_[2] = {};
    LowLevel::LayerCalibration calibration_;
    std::int32_t result_ = 0;

private:
    void deleteOwnResources();
};

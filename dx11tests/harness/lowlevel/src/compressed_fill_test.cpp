/*
 * Draws the quad many times per frame, blending each layer into the ones before, and turns the
 * bytes drawn into a result. animate passes the frame count and clock to the calibration, which
 * sets the layer count for later renders; render in turn feeds the byte counter that the measuring
 * phase divides by time. The mark is shared by all instances, and phase 0 overwrites it before its
 * values are used.
 */
#include "dx11tests/compressed_fill_test.h"

#include <qxc/os.h>
#include <qxc/texture.h>

#include "dx11tests/shader.h"

namespace {

constexpr const char* kInitSignature = "enum QXC::QXC_Status __cdecl CompressedFillTest::init(void)";
constexpr int kSingleFile = 2;

LowLevel::CalibrationMark g_mark;

} // namespace

// Starts at 64 layers with step 32: a first raise gives 96 layers, a first lowering 48.
CompressedFillTest::CompressedFillTest(ORQ::GlobalsSetup* setup)
    : LowLevelBase(setup), calibration_{64, 32, 0, 0.0, 25.0, 30.0} {}

CompressedFillTest::~CompressedFillTest() { deleteOwnResources(); }

std::string CompressedFillTest::ImageFolder(const std::string& textureType) {
    return textureType == "ETC1to565" ? std::string("fill/images_ETC1") : "fill/images_" + textureType;
}

QXC::QXC_Status CompressedFillTest::init() {
    const QXC::QXC_Status status = LowLevelBase::init();
    if (status != QXC::QXC_OK) return status;
    result_ = 0;
    fillShader_ = Shader::CreateShader("LowLevel_Fill.vs", "LowLevel_Fill.fs", nullptr);
    if (fillShader_ == nullptr) return QXC::QXC_SHADER_ERROR;

    // Linear filtering with linear mip blending, repeating on both axes.
    const std::string folder = ImageFolder(descriptor_->GetTextureType());
    const char* names[2] = {"/Monoscope.pvr", "/LowLevelLightMap.pvr"};
    for (int n = 0; n < 2; ++n) {
        // The factory makes UVQ textures.
        textures_[n] = static_cast<UVQ::UVQTexture*>(
            getTextureFactory().CreateAndSetup(kSingleFile, folder + names[n], QXC::TextureFactory::kRepeat));
        // A texture loaded before the failure stays in textures_ and is deleted with the rest.
        if (textures_[n] == nullptr) return QXC::QXC_FILE_NOT_FOUND;
    }
    constants_ = LowLevel::CreateConstantBuffer(kConstantsSize, kInitSignature);
    return QXC::QXC_OK;
}

bool CompressedFillTest::animate(int timeMs) {
    currentTimeMs_ = timeMs;
    const LowLevel::CalibrationTick tick = LowLevel::AdvanceCalibration(
        calibration_, g_mark, frameCount_, QXC::g_os->GetTimeMs(), timeMs, descriptor_->playTimeMs);
    // tick.phase is the phase the step acted in, so the result stays 0 until a measuring step has
    // run. The fraction is cut off.
    if (tick.phase == 3) result_ = static_cast<std::int32_t>(calibration_.rate);
    return tick.keepRunning;
}

void CompressedFillTest::beginFrame() {
    LowLevelBase::beginFrame();
    SetDepthMode(0);
    constants_->bind(0);
    Shader::Bind(fillShader_);
    textures_[0]->bind(0);
    textures_[1]->bind(1);
}

void CompressedFillTest::render() {
    const int layers = calibration_.layerCount;
    for (int i = 0; i < layers; ++i) {
        if (auto* out = static_cast<float*>(constants_->map())) {
            out[0] = aspect_;
            // Integer division spreads the layers over just under 150 ms of animation: with 64
            // layers, layer 32 is 75 ms ahead and layer 63 is 147 ms ahead.
            out[1] = (i * 150 / layers + currentTimeMs_) * 0.0003f;
            constants_->unmap();
        }
        // Weights 1, 1/2, 1/3 and so on give a running average: the first layer replaces the clear
        // colour, and after three layers each counts for a third, apart from rounding.
        SetBlendMode(4, 1.0f / (i + 1));
        DrawIndexed(quadVertexBuffer_, quadIndexBuffer_, kQuadIndexCount);
    }
    // The cast comes first so that the product is formed in double and cannot overflow an int. At
    // 1920 x 1080 with 64 layers a frame adds 530841600 bytes.
    calibration_.byteCounter +=
        static_cast<double>(descriptor_->windowWidth) * descriptor_->windowHeight * layers * 4.0;
}

void CompressedFillTest::freeResources() { deleteOwnResources(); }

void CompressedFillTest::deleteOwnResources() {
    delete constants_;
    constants_ = nullptr;
    for (UVQ::UVQTexture*& texture : textures_) {
        delete texture;
        texture = nullptr;
    }
}

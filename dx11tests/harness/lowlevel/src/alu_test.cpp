/*
 * Draws the base's quad once per frame with a shader fed by 24 floats worked out from the
 * animation time. animate stores the time and the highest frame count, beginFrame binds the shader
 * and the constants, and render refills the constants just before the draw. init must have
 * succeeded first, because beginFrame and render use the constant buffer without a check.
 */
#include "dx11tests/alu_test.h"

#include <algorithm>
#include <cmath>

#include "dx11tests/shader.h"

namespace {

constexpr const char* kInitSignature = "enum QXC::QXC_Status __cdecl ALUTest::init(void)";

using Matrix = float[4][4];

// out = a * b with rows first. out is written while a and b are still being read, so it must be a
// different matrix from both.
void Multiply(const Matrix& a, const Matrix& b, Matrix& out) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
    }
}

} // namespace

ALUTest::~ALUTest() { delete constants_; }

QXC::QXC_Status ALUTest::init() {
    const QXC::QXC_Status status = LowLevelBase::init();
    if (status != QXC::QXC_OK) return status;
    aluShader_ = Shader::CreateShader("LowLevel_ALU.vs", "LowLevel_ALU.fs", nullptr);
    if (aluShader_ == nullptr) return QXC::QXC_SHADER_ERROR;
    constants_ = LowLevel::CreateConstantBuffer(kConstantsSize, kInitSignature);
    return QXC::QXC_OK;
}

bool ALUTest::animate(int timeMs) {
    currentTimeMs_ = timeMs;
    // Red swings between 0.5 and 1.0 with a period of 2000 ms: 1.0 at 0 ms, 0.5 at 1000 ms.
    clearRed_ = std::cos(timeMs * 0.0031415927f) * 0.25f + 0.75f;
    clearGreen_ = 0.0f;
    clearBlue_ = 0.0f;
    largestFrameCount_ = std::max(largestFrameCount_, frameCount_);
    return timeMs < descriptor_->playTimeMs;
}

void ALUTest::beginFrame() {
    // The base call comes first because it forgets the cached modes; after it the two mode calls
    // below really bind.
    LowLevelBase::beginFrame();
    SetBlendMode(0, 1.0f);
    SetDepthMode(0);
    Shader::Bind(aluShader_);
    constants_->bind(0);
}

void ALUTest::FillConstants(float* out, int timeMs, float aspect) {
    const float t1 = timeMs * 0.0005f;
    const float t2 = timeMs * 0.0003f;
    const float degrees = 0.017453292f;
    // The three angles stay within 28 degrees either way; b runs at half the speed. At 0 ms a and
    // b are 28 degrees and c is 0.
    const float a = std::cos(t1) * 28.0f * degrees;
    const float b = std::cos(t1 / 2.0f) * 28.0f * degrees;
    const float c = std::sin(t1) * 28.0f * degrees;
    const Matrix ry = {{std::cos(a), 0, std::sin(a), 0}, {0, 1, 0, 0}, {-std::sin(a), 0, std::cos(a), 0}, {0, 0, 0, 1}};
    const Matrix rx = {{1, 0, 0, 0}, {0, std::cos(b), -std::sin(b), 0}, {0, std::sin(b), std::cos(b), 0}, {0, 0, 0, 1}};
    const Matrix rz = {{std::cos(c), -std::sin(c), 0, 0}, {std::sin(c), std::cos(c), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Matrix xz;
    Matrix rotation;
    Multiply(rx, rz, xz);
    Multiply(xz, ry, rotation);
    for (int r = 0; r < 4; ++r) {
        // Writes the transpose: out[1] takes rotation[1][0].
        for (int col = 0; col < 4; ++col) out[r * 4 + col] = rotation[col][r];
    }
    out[16] = std::sin(t1) * 10.0f;
    // Ranges from 0.1 to 4.1, so it never reaches zero.
    out[17] = std::sin(t1 * 0.5f) * 2.0f + 2.1f;
    out[18] = -t1 * 10.0f;
    out[19] = aspect;
    float light[3] = {std::sin(t2), std::cos(t2) * 0.5f + 0.5f, 0.5f - std::cos(t2) * 0.5f};
    const float length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    // The squared length is 1.5 - 0.5 * cos(t2)^2, between 1 and 1.5, so the division is well away
    // from zero.
    if (length > 1e-7f) {
        for (float& v : light) v /= length;
    }
    out[20] = light[0];
    out[21] = light[1];
    out[22] = light[2];
    out[23] = static_cast<float>(timeMs);
}

void ALUTest::render() {
    if (auto* out = static_cast<float*>(constants_->map())) {
        FillConstants(out, currentTimeMs_, aspect_);
        constants_->unmap();
    }
    DrawIndexed(quadVertexBuffer_, quadIndexBuffer_, kQuadIndexCount);
}

void ALUTest::freeResources() {
    delete constants_;
    // Cleared so that the destructor's delete does nothing afterwards.
    constants_ = nullptr;
}

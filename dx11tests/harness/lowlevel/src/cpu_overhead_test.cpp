/*
 * Sends 2500 small indexed draws per frame, each with its own constants upload and mode selection.
 * init builds four polygons; render walks the grid, picks one of them per cell from table random
 * numbers and relies on the base to skip binds that repeat. The seed starts again at 0 in each
 * frame, while the animation time only changes the rotation. animate keeps the highest frame count
 * as the score.
 */
#include "dx11tests/cpu_overhead_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qxc/math_utils.h>

#include "dx11tests/shader.h"

namespace {

constexpr const char* kInitSignature = "enum QXC::QXC_Status __cdecl CPUOverheadTest::init(void)";

} // namespace

CPUOverheadTest::~CPUOverheadTest() { deleteOwnResources(); }

QXC::QXC_Status CPUOverheadTest::init() {
    const QXC::QXC_Status status = LowLevelBase::init();
    if (status != QXC::QXC_OK) return status;
    largestFrameCount_ = 0;
    overheadShader_ = Shader::CreateShader("LowLevel_CpuOverhead.vs", "LowLevel_CpuOverhead.fs", nullptr);
    if (overheadShader_ == nullptr) return QXC::QXC_SHADER_ERROR;
    constants_ = LowLevel::CreateConstantBuffer(kConstantsSize, kInitSignature);

    int seed = 123;
    for (int p = 0; p < kPolygonCount; ++p) {
        const int corners = p + 3;
        std::vector<Vertex> vertices;
        for (int k = 0; k < corners; ++k) {
            // Corners lie evenly on the unit circle from angle 0; the texture coordinates map that
            // circle into 0 to 1. For four corners, k = 1 is at 90 degrees.
            const float angle = k * 6.2831855f / corners;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            vertices.push_back({{c, s, QXC::TableRandom(seed)}, {c * 0.5f + 0.5f, s * 0.5f + 0.5f}, {0, 0, 0, 1}});
        }
        std::vector<std::uint16_t> indices;
        // A fan around corner 0 with corners - 2 triangles. Five corners give 0 1 2, 0 2 3, 0 3 4,
        // nine indices.
        for (int j = 1; j <= corners - 2; ++j) {
            indices.insert(indices.end(), {0, static_cast<std::uint16_t>(j), static_cast<std::uint16_t>(j + 1)});
        }
        polygonVertices_[p] = LowLevel::CreateVertexBuffer(vertices.data(), corners, kInitSignature);
        polygonIndices_[p] =
            LowLevel::CreateIndexBuffer(indices.data(), static_cast<std::uint32_t>(indices.size()), kInitSignature);
    }
    return QXC::QXC_OK;
}

bool CPUOverheadTest::animate(int timeMs) {
    currentTimeMs_ = timeMs;
    // Green and blue swing against each other between 0.5 and 1.0 over 4000 ms, their sum staying
    // at 1.5. At 0 ms green is 0.5 and blue 1.0.
    const float c = 0.25f * std::cos(timeMs * 0.0015707964f);
    clearRed_ = 0.25f;
    clearGreen_ = 0.75f - c;
    clearBlue_ = 0.75f + c;
    largestFrameCount_ = std::max(largestFrameCount_, frameCount_);
    return timeMs < descriptor_->playTimeMs;
}

void CPUOverheadTest::beginFrame() {
    LowLevelBase::beginFrame();
    SetDepthMode(0);
    SetBlendMode(0, 1.0f);
    constants_->bind(0);
    Shader::Bind(overheadShader_);
}

void CPUOverheadTest::render() {
    const float s = currentTimeMs_ * 0.003f;
    int seed = 0;
    int drawCount = 0;
    for (int i = 0; i < kGridSize; ++i) {
        for (int j = 0; j < kGridSize; ++j) {
            float r[5];
            for (float& value : r) value = QXC::TableRandom(seed);
            seed += i + j;
            if (auto* out = static_cast<float*>(constants_->map())) {
                // These 28 floats fill exactly the 112 bytes of kConstantsSize, so the two must
                // change together. Odd rows are shifted by half a cell, and the last four values
                // are a 2 x 2 rotation by s.
                const float values[28] = {
                    (i % 2 == 1) ? j + 0.5f : static_cast<float>(j), static_cast<float>(i), r[1] + 0.5f, r[2] + 0.5f,
                    backBufferWidth_, backBufferHeight_, 50.0f, 50.0f,
                    r[0], r[1], r[2], r[3],
                    r[1], r[2], r[3], r[0],
                    r[2], r[3], r[0], r[1],
                    r[3], r[0], r[1], r[2],
                    std::cos(s), -std::sin(s), std::sin(s), std::cos(s)};
                std::copy(std::begin(values), std::end(values), out);
                constants_->unmap();
            }
            ++drawCount;
            // The counter is raised first, so draws 1 to 99 use depth mode 0 and draw 100 moves to
            // mode 1. Draw 250 gets depth mode 2 and blend mode 0. Blend mode 4 is bound again for
            // each of its ten draws.
            SetDepthMode((drawCount / 100) % 6);
            SetBlendMode((drawCount / 10) % 5, 1.0f);
            // A value of 0.5 gives 70, and 70 % 4 = 2, the five-cornered polygon. The index needs
            // r[4] to be non-negative.
            const int p = static_cast<int>(r[4] * 140.0f) % kPolygonCount;
            DrawIndexed(polygonVertices_[p], polygonIndices_[p], polygonIndices_[p]->indexCount);
        }
    }
}

void CPUOverheadTest::freeResources() { deleteOwnResources(); }

void CPUOverheadTest::deleteOwnResources() {
    delete constants_;
    constants_ = nullptr;
    for (int p = 0; p < kPolygonCount; ++p) {
        delete polygonVertices_[p];
        // Nulled because the destructor runs this again after freeResources.
        polygonVertices_[p] = nullptr;
        delete polygonIndices_[p];
        polygonIndices_[p] = nullptr;
    }
}
